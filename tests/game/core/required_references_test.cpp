// The content error for missing required references: one line naming the class, the scene
// file (or the scene's name when it has no file, "(template)" outside any scene), the object's
// path and every missing field, then what the component skips.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "game/core/required_references.h"
#include "platform/ui/rect_layout.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Calls CheckRequiredReferences on a RectLayout in three places and compares the whole logged
// line: in a scene with a file, in a scene without one, and on an object outside any world. Each
// case first passes only references that are present, which has to return true and log nothing, so
// the single new error can come only from the second call with its two missing fields.
struct PlaceCase {
    const char* name;
    const char* scenePath;  // null: a template (no scene)
    const char* consequence;
    const char* message;
};
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class RequiredReferences : public testsupport::WorldFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RequiredReferences, OneErrorNamesClassFilePathAndEveryMissingField) {
    const PlaceCase& c = GetParam();
    // Owns the template object for the whole test, since leaf and rect refer to it.
    std::unique_ptr<SceneObject> detached;
    SceneObject* leaf = nullptr;
    if (c.scenePath) {
        Scene& scene = world->CreateScene("Menu", c.scenePath);
        // Made active before the objects are created, so that they belong to the scene the message
        // names.
        world->SetActiveScene(scene);
        SceneObject& top = world->CreateObject("Canvas");
        leaf = &world->CreateObject("Top Bar", &top.transform());
    } else {
        detached = std::make_unique<SceneObject>("Slot");
        leaf = detached.get();
    }
    auto& rect = leaf->AddComponent<RectLayout>();
    const int before = log.Count(LogLevel::Error);
    EXPECT_TRUE(CheckRequiredReferences(rect, {{"a", true}, {"b", true}}, c.consequence)) << "all present";
    EXPECT_EQ(log.Count(LogLevel::Error), before);
    EXPECT_FALSE(CheckRequiredReferences(rect, {{"image", false}, {"label", true}, {"icon", false}}, c.consequence));
    ASSERT_EQ(log.Count(LogLevel::Error), before + 1);
    // The present "label" between the two missing fields must not be listed.
    EXPECT_EQ(log.entries().back().message, c.message);
}

// An empty path is not null, so that case still creates a scene and the message falls back to its
// name. An empty consequence also drops the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Places, RequiredReferences,
    ::testing::Values(PlaceCase{"SceneFile", "Scenes/Menu.scene.json", "the bar stays empty",
                                "RectLayout: Scenes/Menu.scene.json: \"Canvas/Top Bar\": required reference not set: "
                                "image, icon; the bar stays empty"},
                      PlaceCase{"SceneWithoutFile", "", "",
                                "RectLayout: Menu: \"Canvas/Top Bar\": required reference not set: image, icon"},
                      PlaceCase{"Template", nullptr, "inert",
                                "RectLayout: (template): \"Slot\": required reference not set: image, icon; inert"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
