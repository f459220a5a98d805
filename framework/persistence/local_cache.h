#pragma once
// LocalCache: the persistent cache of stored values (typed keys of the settings store).
#include "framework/core/persistent_behaviour.h"

class LocalCache : public PersistentBehaviour<LocalCache> {
    KESTREL_CLASS(LocalCache, PersistentBehaviour<LocalCache>)
public:
    static void Reflect(TypeBuilder<LocalCache>&) {}
};
