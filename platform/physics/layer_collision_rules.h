#pragma once
// LayerCollisionRules: authored pairs of object layers (0..31) whose colliders never touch,
// applied to the physics world while the component is enabled and lifted again when it is
// disabled or destroyed:
//   {"class": "LayerCollisionRules", "fields": {"ignore": [[10, 0], [10, 9]]}}
// Two rule components naming the same pair share it: the first to go lifts it.
#include <vector>

#include <glm/vec2.hpp>

#include "platform/scene/game_component.h"

namespace platform {

class LayerCollisionRules : public GameComponent {
    KESTREL_CLASS(LayerCollisionRules, GameComponent)
public:
    static void Reflect(TypeBuilder<LayerCollisionRules>& t) {
        t.field("ignore", &LayerCollisionRules::ignore);
    }

    std::vector<glm::ivec2> ignore;  // layer pairs

    void onEnabled() override { Apply(true); }
    void onDisabled() override { Apply(false); }

private:
    void Apply(bool on);
};

}  // namespace platform
