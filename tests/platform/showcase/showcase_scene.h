#pragma once
// The showcase scene: a lit sphere on a lit ground, a juice glass half filled with two
// colour bands, a particle burst and a UI panel (bold label, slider, button with a
// shadow), authored as content in content/ beside this file. The glass's fill map is a
// texture, which content cannot hold yet, so ApplyFillMap gives it from code. Shared by
// the showcase test and the showcase tool (header only: the tool links the platform
// library alone).
#include <filesystem>
#include <memory>

#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace showcase {

// The content folder of the showcase (Scenes/Showcase.scene.json, Materials/), found from the
// source tree's content folder (__FILE__ may be relative under a compiler cache).
inline std::filesystem::path ContentDir() {
    return std::filesystem::path(SC_CONTENT_DIR).parent_path() / "tests" / "platform" / "showcase" / "content";
}

inline constexpr const char* kSceneName = "Showcase";
// Screen size the scene is laid out for (the canvas's reference resolution), pixels.
inline constexpr int kWidth = 720;
inline constexpr int kHeight = 1280;
// The frame the screenshot is taken of: half a second at 60 Hz into the burst.
inline constexpr int kShotFrame = 30;

// The glass's fill map: one pixel wide, the lower band in row 0, the upper one in row 1.
inline const platform::Color kLowerBand{1.f, 0.55f, 0.1f, 1.f};
inline const platform::Color kUpperBand{0.9f, 0.2f, 0.35f, 1.f};

inline std::shared_ptr<platform::Texture2D> MakeFillMap() {
    auto map = std::make_shared<platform::Texture2D>(1, 2, platform::FilterMode::Point,
                                                     platform::WrapMode::Clamp);
    map->name = "ShowcaseFillMap";
    map->SetPixel(0, 0, kLowerBand);
    map->SetPixel(0, 1, kUpperBand);
    map->Upload();
    return map;
}

// The renderer of the scene object named `name`, or null.
inline platform::MeshRenderer* FindRenderer(platform::World& world, const char* name) {
    for (platform::MeshRenderer* r : world.FindComponents<platform::MeshRenderer>())
        if (r->sceneObject().name() == name) return r;
    return nullptr;
}

// Sets the glass's fill map through a property block on its only slot. False (logged)
// when the scene has no glass.
inline bool ApplyFillMap(platform::World& world) {
    platform::MeshRenderer* glass = FindRenderer(world, "Juice Glass");
    if (!glass) {
        platform::LogErr("showcase: Scenes/Showcase.scene.json: no \"Juice Glass\" renderer");
        return false;
    }
    platform::MaterialPropertyBlock block;
    glass->GetPropertyBlock(block, 0);
    block.SetTexture("_FillMap", MakeFillMap());
    glass->SetPropertyBlock(block, 0);
    return true;
}

}  // namespace showcase
