#pragma once
// SceneHandler: the persistent service that loads, unloads and replaces scenes.
#include "framework/core/persistent_behaviour.h"

class SceneHandler : public PersistentBehaviour<SceneHandler> {
    KESTREL_CLASS(SceneHandler, PersistentBehaviour<SceneHandler>)
public:
    static void Reflect(TypeBuilder<SceneHandler>&) {}
};
