#pragma once
// Scene load handles: what the scene handler gives back for each load request. A handle
// collects the platform's load operations of the request and holds or releases their
// activation; a manual handle also waits for Activate() before its loads may finish.
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/engine.h"
#include "platform/content/scene_loader.h"

// A platform scene load or unload operation, shared with the platform.
using SceneOperationPtr = std::shared_ptr<platform::SceneOperation>;
using platform::LoadSceneMode;

// The flag side of a CancellationTokenSource. Empty tokens are never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<const bool> flag) : m_flag(std::move(flag)) {}
    [[nodiscard]] bool IsCancellationRequested() const { return m_flag && *m_flag; }

private:
    std::shared_ptr<const bool> m_flag;
};

// A one-way flag: once cancellation is requested it stays requested.
class CancellationTokenSource {
public:
    void Cancel() { *m_flag = true; }
    [[nodiscard]] bool IsCancellationRequested() const { return *m_flag; }
    [[nodiscard]] CancellationToken Token() const { return CancellationToken(m_flag); }

private:
    std::shared_ptr<bool> m_flag = std::make_shared<bool>(false);
};

class SceneLoadHandle {
    KESTREL_RECORD(SceneLoadHandle)
public:
    static void Reflect(TypeBuilder<SceneLoadHandle>& t) { t.abstract(); }

    // With manualActivation false the latch is released at once: the handle never waits
    // for Activate().
    explicit SceneLoadHandle(bool manualActivation);
    virtual ~SceneLoadHandle() = default;

    virtual void AddOperation(SceneOperationPtr operation) = 0;
    // Sets the allow-activation flag of the handle's operations.
    virtual void SetActivation(bool allow) = 0;
    // True when every operation has reached the ready-for-activation progress (0.9).
    [[nodiscard]] virtual bool IsReady() const = 0;

    // The activation latch: released (cancellation requested) once Activate() ran, or from
    // construction for automatic activation.
    [[nodiscard]] CancellationToken GetCancellationToken() const { return cancelTokenSource.Token(); }
    // Releases the latch; later calls change nothing.
    void Activate() { cancelTokenSource.Cancel(); }

protected:
    CancellationTokenSource cancelTokenSource;
};

// A handle for one scene. Its operation stays empty when the load was skipped as a
// duplicate; such a handle is never ready and SetActivation does nothing.
class SingleSceneLoadHandle : public SceneLoadHandle {
    KESTREL_DERIVED_RECORD(SingleSceneLoadHandle, SceneLoadHandle)
public:
    static void Reflect(TypeBuilder<SingleSceneLoadHandle>&) {}
    using SceneLoadHandle::SceneLoadHandle;

    [[nodiscard]] const SceneOperationPtr& operation() const { return m_operation; }
    // Stores `op`, replacing an earlier one.
    void AddOperation(SceneOperationPtr op) override { m_operation = std::move(op); }
    void SetActivation(bool allow) override;
    [[nodiscard]] bool IsReady() const override;

private:
    SceneOperationPtr m_operation;
};

// A handle for several scenes that are switched on together.
class GroupSceneLoadHandle : public SceneLoadHandle {
    KESTREL_DERIVED_RECORD(GroupSceneLoadHandle, SceneLoadHandle)
public:
    static void Reflect(TypeBuilder<GroupSceneLoadHandle>&) {}
    explicit GroupSceneLoadHandle(bool manualActivation) : SceneLoadHandle(manualActivation) {}

    // In the order the loads were added.
    [[nodiscard]] const std::vector<SceneOperationPtr>& operations() const { return m_operations; }
    void AddOperation(SceneOperationPtr op) override;
    // Sets the flag of every operation, in list order.
    void SetActivation(bool allow) override;
    // True when every operation is ready; true for a group without operations.
    [[nodiscard]] bool IsReady() const override;

private:
    std::vector<SceneOperationPtr> m_operations;
};

// The settings of one load request, made by the scene handler and adjusted by the caller.
class SceneLoadSettings {
    KESTREL_RECORD(SceneLoadSettings)
public:
    static void Reflect(TypeBuilder<SceneLoadSettings>& t) {
        t.field("markActive", &SceneLoadSettings::markActive);
        t.field("allowDuplicates", &SceneLoadSettings::allowDuplicates);
        t.field("manualActivation", &SceneLoadSettings::manualActivation);
        t.field("loadMode", &SceneLoadSettings::loadMode);
    }

    // When the load completes, make the loaded scene the active scene.
    bool markActive = false;
    // Load even when a scene of exactly this name is already fully loaded.
    bool allowDuplicates = false;
    // Hold the loaded scene until the handle's Activate() is called.
    bool manualActivation = false;
    // Run when the load completes, after markActive was applied (not when it failed).
    std::function<void()> onLoadComplete;
    LoadSceneMode loadMode = LoadSceneMode::Additive;
};

class AsyncOperationExtensions {
    KESTREL_RECORD(AsyncOperationExtensions)
public:
    static void Reflect(TypeBuilder<AsyncOperationExtensions>&) {}

    // progress >= 0.9; false for an empty operation.
    static bool IsReadyForActivation(const SceneOperationPtr& op);
    static void AllowActivation(const SceneOperationPtr& op);

private:
    static constexpr float READY_FOR_ACTIVATION_THRESHOLD = 0.9f;
};

class SceneHandlerExtensions {
    KESTREL_RECORD(SceneHandlerExtensions)
public:
    static void Reflect(TypeBuilder<SceneHandlerExtensions>&) {}

    // Runs `onReady` (when set) on the scene handler once `op` is ready for activation,
    // checked once per frame. Returns at once; nothing happens without a scene handler.
    static void OnOperationReady(SceneOperationPtr op, std::function<void()> onReady);
};
