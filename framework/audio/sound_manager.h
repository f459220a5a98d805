#pragma once
// SoundManager: the persistent pool of audio sources that plays sound data.
#include "framework/core/persistent_behaviour.h"

class SoundManager : public PersistentBehaviour<SoundManager> {
    KESTREL_CLASS(SoundManager, PersistentBehaviour<SoundManager>)
public:
    static void Reflect(TypeBuilder<SoundManager>&) {}
};
