/*
 * Coroutines that wait and then call an action, plus starters that hand them to the component's
 * StartTask; an empty `after` simply lets the routine end.
 */
#include "framework/utilities/frame_task_extensions.h"

// Both callables are taken by value so that they live in the coroutine's own frame; references
// could dangle once the starter has returned and the wait goes on.
FrameTask FrameTaskExtensions::WaitUntilEnumerator(std::function<bool()> until, std::function<void()> after) {
    co_await platform::WaitUntilTrue{std::move(until)};
    if (after) after();
}

FrameTask FrameTaskExtensions::WaitForFramesEnumerator(int frameCount, std::function<void()> after) {
    for (int i = 0; i < frameCount; ++i) co_await platform::EndOfFrame{};
    if (after) after();
}

void GameComponentExtensions::WaitUntil(GameComponent& component, std::function<bool()> until, std::function<void()> after) {
    component.StartTask(FrameTaskExtensions::WaitUntilEnumerator(std::move(until), std::move(after)));
}

void GameComponentExtensions::WaitForFrames(GameComponent& component, std::function<void()> after, int frameCount) {
    component.StartTask(FrameTaskExtensions::WaitForFramesEnumerator(frameCount, std::move(after)));
}

void GameComponentExtensions::WaitForFrame(GameComponent& component, std::function<void()> after) {
    WaitForFrames(component, std::move(after), 1);
}
