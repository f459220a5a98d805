#pragma once
// SpawnPosition: one place where the level's spawner may put a new fruit.
#include <glm/vec3.hpp>

#include "framework/core/engine.h"

class SpawnPosition : public GameComponent {
    KESTREL_CLASS(SpawnPosition, GameComponent)
public:
    static void Reflect(TypeBuilder<SpawnPosition>& t) { t.field("spawnPoint", &SpawnPosition::spawnPoint); }

    // World position of `spawnPoint` (of this object when it is not set).
    [[nodiscard]] glm::vec3 GetPosition() const {
        const Transform* point = spawnPoint.get();
        return point ? point->position() : transform().position();
    }

    Ref<Transform> spawnPoint;
};
