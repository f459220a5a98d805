#pragma once
// SoundHandle: the caller's grip on one playing sound, shared with the sound manager. Stop
// asks the play task to fade the sound out; `completed` runs once when the sound has ended
// and its pool entry is free again.
#include <memory>
#include "platform/compat/stop_token.h"

#include "framework/audio/audio_source_instance.h"
#include "framework/core/engine.h"

class SoundManager;

class SoundHandle {
    KESTREL_RECORD(SoundHandle)
public:
    static void Reflect(TypeBuilder<SoundHandle>&) {}

    // Takes the entry: it stays locked until Complete.
    explicit SoundHandle(std::shared_ptr<AudioSourceInstance> sourceInstance);
    SoundHandle(const SoundHandle&) = delete;
    SoundHandle& operator=(const SoundHandle&) = delete;

    // Requests the stop and returns at once; the play task fades out (the sound's fadeOut)
    // at its next watch step, at the latest at the end of the frame. No effect once complete.
    void Stop();

    [[nodiscard]] const std::shared_ptr<AudioSourceInstance>& GetSource() const {
        return sourceInstance;
    }
    // Set by Stop.
    [[nodiscard]] platform::StopToken GetCancellationToken() const {
        return cancelTokenSource.get_token();
    }
    [[nodiscard]] bool IsComplete() const { return isComplete; }

    // Invoked once when the sound has ended.
    CallbackList<> completed;

private:
    friend class SoundManager;
    // Frees the entry, marks the handle complete, then invokes `completed`. Play task only.
    void Complete();

    std::shared_ptr<AudioSourceInstance> sourceInstance;
    platform::StopSource cancelTokenSource;
    bool isComplete = false;
};
