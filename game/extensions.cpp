#include "game/extensions.h"

FrameTask Extensions::WaitForSecondEnum(float seconds, std::function<void()> after) {
    co_await platform::WaitSeconds{seconds};
    if (after) after();
}

void Extensions::WaitForSeconds(GameComponent& component, std::function<void()> after, float seconds) {
    component.StartTask(WaitForSecondEnum(seconds, std::move(after)));
}
