#pragma once
// Game-wide constants: the tags that gameplay code compares.

namespace Constants {
struct Tags {
    static constexpr const char* Cutter = "Cutter";        // the shuriken's slicing collider
    static constexpr const char* Wall = "Wall";            // walls the shuriken bounces off
    static constexpr const char* Despawner = "Despawner";  // the blender intake
    static constexpr const char* Shredder = "Shredder";    // the shredder that carries pieces
};
}  // namespace Constants
