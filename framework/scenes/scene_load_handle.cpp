/*
 * Passes a handle's hold or release on to its platform operations and judges readiness by their
 * progress. A handle combines two separate controls: the activation flag on each operation, and a
 * one-way latch that the scene handler's watch task reads.
 */
#include "framework/scenes/scene_load_handle.h"

#include "framework/scenes/scene_handler.h"

SceneLoadHandle::SceneLoadHandle(bool manualActivation) {
    if (!manualActivation) cancelTokenSource.Cancel();
}

void SingleSceneLoadHandle::SetActivation(bool allow) {
    if (m_operation) m_operation->allowSceneActivation = allow;
}

bool SingleSceneLoadHandle::IsReady() const { return AsyncOperationExtensions::IsReadyForActivation(m_operation); }

void GroupSceneLoadHandle::AddOperation(SceneOperationPtr op) { m_operations.push_back(std::move(op)); }

void GroupSceneLoadHandle::SetActivation(bool allow) {
    for (const SceneOperationPtr& op : m_operations)
        if (op) op->allowSceneActivation = allow;
}

bool GroupSceneLoadHandle::IsReady() const {
    // One operation below 0.9, or an empty entry, keeps the whole group waiting.
    for (const SceneOperationPtr& op : m_operations)
        if (!AsyncOperationExtensions::IsReadyForActivation(op)) return false;
    return true;
}

bool AsyncOperationExtensions::IsReadyForActivation(const SceneOperationPtr& op) {
    return op && op->progress() >= READY_FOR_ACTIVATION_THRESHOLD;
}

void AsyncOperationExtensions::AllowActivation(const SceneOperationPtr& op) {
    if (op) op->allowSceneActivation = true;
}

namespace {
// `op` is a by-value parameter, so the condition's reference stays valid between frames. An empty
// operation is never ready, and onReady then never runs.
FrameTask WaitForReady(SceneOperationPtr op, std::function<void()> onReady) {
    co_await platform::WaitUntilTrue{[&op] { return AsyncOperationExtensions::IsReadyForActivation(op); }};
    if (onReady) onReady();
}
}  // namespace

void SceneHandlerExtensions::OnOperationReady(SceneOperationPtr op, std::function<void()> onReady) {
    if (SceneHandler* handler = SceneHandler::Instance()) handler->StartTask(WaitForReady(std::move(op), std::move(onReady)));
}
