#pragma once
// SaveHandler: the persistent owner of the JSON save game. It writes the marked fields of
// every savable component (see savable.h) as one JSON document under the stored key
// "SaveGame": automatically every `SaveGameConfig::autoSaveInterval` seconds of real time
// from its start until the application is first paused, and whenever the application is
// paused or quits. `Load` writes a stored document back into the components.
//
// Document: {"<guid>": {"<field>": value, ...}, ...}, components in enumeration order,
// fields in the order they are found (own class first, then its bases); when two
// components share a guid only the first is written. Indented; any JSON whitespace reads.
// A stored document that cannot be read is kept under another key (named in the error
// line) and the load goes on as if none were stored.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/dependency_behaviour.h"
#include "framework/core/persistent_behaviour.h"
#include "framework/persistence/savable.h"
#include "framework/persistence/save_game_config.h"

// A flag that one side sets to ask a running loop to stop; the loop holds it shared.
class CancellationSource {
public:
    void Cancel() { m_requested = true; }
    [[nodiscard]] bool IsCancellationRequested() const { return m_requested; }

private:
    bool m_requested = false;
};

class SaveHandler : public PersistentBehaviour<SaveHandler> {
    KESTREL_CLASS(SaveHandler, PersistentBehaviour<SaveHandler>)
public:
    static void Reflect(TypeBuilder<SaveHandler>& t);

    // The configuration, fetched at each call; null (with an error line) when none exists.
    static SaveGameConfig* Config();
    // Every component, active or inactive, in the loaded scenes and on the persistent
    // objects that implements ISavable.
    static std::vector<GameComponent*> GetSaveables();
    // The same, narrowed to Kestrel::DependencyBehaviour components: what saving and loading use.
    static std::vector<Kestrel::DependencyBehaviour*> GetSavablesAsDependencies();

    // Saves now.
    void Save();
    // Applies the stored document now, then at the end of this frame calls OnAfterLoad on
    // every IOnAfterLoad component. A field that cannot be loaded is logged
    // ("Failed to load saved field: <name>\n<why>") and left unchanged.
    void Load();
    // Stores the empty text under "SaveGame" (no save game).
    static void ClearSaveGame();
    // Start-up hook of the phase before the first scene loads; nothing to do.
    static void OnBeforeSceneLoad() {}

    void onStarted() override;
    void onAppPaused(bool paused) override;
    void onAppQuitting() override;

    // The key under which a document that could not be read is kept: "SaveGame.corrupt-<n>".
    static constexpr const char* kCorruptKeyPrefix = "SaveGame.corrupt-";

private:
    static void StartSaving();
    // False when the stored document could not be read (it was moved aside).
    static bool ApplySavedVariables();
    void StartLoading();
    static void NotifyLoaded();
    FrameTask AutoSaveLoop(std::shared_ptr<const CancellationSource> token);
    static void CancelAutoSave();

    // The cancellation source of the running automatic-save loop; replaced at each start.
    inline static std::shared_ptr<CancellationSource> _autosaveCancelToken;
};
