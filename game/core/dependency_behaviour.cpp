/*
 * Registers the injected manager field and its hook; the marker's string must match the method
 * name registered below it.
 */
#include "game/core/dependency_behaviour.h"

#include "game/flow/game_manager.h"

void DependencyBehaviour::Reflect(TypeBuilder<DependencyBehaviour>& t) {
    t.abstract();
    t.field("gameManager", &DependencyBehaviour::gameManager)
        .hidden()
        .notStored()
        .marker(DependencyAttribute{"OnReassignedGameManager"});
    t.method("OnReassignedGameManager", &DependencyBehaviour::OnReassignedGameManager);
}
