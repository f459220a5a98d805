/*
 * Ties a pool entry's lock to the life of one sound: Complete unlocks it and sets isComplete
 * before its callbacks run, so they may reuse the entry.
 */
#include "framework/audio/sound_handle.h"

SoundHandle::SoundHandle(std::shared_ptr<AudioSourceInstance> entry)
    : sourceInstance(std::move(entry)) {
    if (sourceInstance) sourceInstance->locked = true;
}

void SoundHandle::Stop() {
    if (isComplete) return;
    cancelTokenSource.request_stop();
}

void SoundHandle::Complete() {
    if (isComplete) return;
    if (sourceInstance) sourceInstance->locked = false;
    isComplete = true;
    completed.Invoke();
}
