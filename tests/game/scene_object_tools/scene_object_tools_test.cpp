// Scene-object tools: recursive layer/tag setting and tag search over hierarchies, stripping
// a hierarchy to its transforms, and the editor-data components loading from content.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/utilities/field_markers.h"
#include "game/utilities/scene_object_tools.h"
#include "platform/reflect/module.h"
#include "tests/support/world_fixture.h"

using namespace platform;

namespace {

// Records its destruction by name, to check the order of removal.
class Tracked : public GameComponent {
    KESTREL_CLASS(Tracked, GameComponent)
public:
    static void Reflect(TypeBuilder<Tracked>& t) { t.field("label", &Tracked::label); }
    void onDestroyed() override { order().push_back(label); }
    // One list for all instances, created on first use. It holds copies of the labels, so they can
    // still be read after the components are gone, and SetUp empties it because it outlives each
    // test.
    static std::vector<std::string>& order() {
        static std::vector<std::string> list;
        return list;
    }
    std::string label;
};

// Takes its sibling component with it when destroyed.
class TakesSiblingAlong : public GameComponent {
    KESTREL_CLASS(TakesSiblingAlong, GameComponent)
public:
    static void Reflect(TypeBuilder<TakesSiblingAlong>&) {}
    void onDestroyed() override {
        // Removes another component in the middle of this one's own destruction, so the component
        // list changes while Execute is working through it. If the sibling is already gone,
        // nothing happens.
        if (Tracked* t = GetComponent<Tracked>()) world().DestroyImmediate(t);
    }
};

// A field carrying a marker, as the sound loop points do.
class RangeHolder : public GameComponent {
    KESTREL_CLASS(RangeHolder, GameComponent)
public:
    static void Reflect(TypeBuilder<RangeHolder>& t) {
        // The marker belongs to this field alone. The last test reads it back and checks that the
        // other field's marker does not show up here.
        t.field("loop", &RangeHolder::loop).marker(VectorRangeAttribute{});
        t.field("id", &RangeHolder::id).marker(ReadOnlyAttribute{});
    }
    glm::vec2 loop{0.f};
    std::string id;
};

// Provides the small hierarchy the tests share and two helpers: Find picks an object by path, and
// Walk turns the whole tree into a list of text that can be compared in one step.
class SceneTools : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ModuleRegistry::Define("Tests.SceneTools").Add<Tracked, TakesSiblingAlong, RangeHolder>();
        Tracked::order().clear();
    }
    // root
    //   a        (inactive)
    //     a1
    //       a11
    //   b
    //     b1
    SceneObject& Build() {
        SceneObject& root = world->CreateObject("root");
        SceneObject& a = world->CreateObject("a", &root.transform());
        SceneObject& a1 = world->CreateObject("a1", &a.transform());
        world->CreateObject("a11", &a1.transform());
        SceneObject& b = world->CreateObject("b", &root.transform());
        world->CreateObject("b1", &b.transform());
        // Only this object is switched off itself. Those below it are inactive through their
        // parent, which lets the tests tell whether a whole inactive branch is visited or passed
        // over.
        a.SetActive(false);
        return root;
    }
    static SceneObject* Find(SceneObject& root, std::string_view path) {
        // The path is relative to the root and leaves out its name, as in "a/a1/a11". A path that
        // leads nowhere gives null.
        Transform* t = root.transform().Find(path);
        return t ? &t->sceneObject() : nullptr;
    }
    // Names of the hierarchy, depth first, with a value read from each object.
    template <class F>
    static void Walk(SceneObject& o, std::vector<std::string>& out, F read) {
        // The parent is written before its children, so the expected lists read from the root
        // downwards, with the whole of branch a before b.
        out.push_back(o.name() + "=" + read(o));
        for (const auto& c : o.children()) Walk(*c, out, read);
    }
};

}  // namespace

TEST_F(SceneTools, SetLayerAndTagReachTheWholeHierarchyInactiveIncluded) {
    SceneObject& root = Build();
    SceneObject* b = Find(root, "b");
    SceneObjectExtensions::SetLayerRecursively(&root, 8);
    // Starts at b, not at the root, so the result shows both that the starting object is included
    // and that its parent and the other branch keep their tag.
    SceneObjectExtensions::SetTagRecursively(b, "Wall");
    std::vector<std::string> seen;
    Walk(root, seen, [](SceneObject& o) { return std::to_string(o.layer()) + "/" + o.tag(); });
    EXPECT_EQ(seen, (std::vector<std::string>{"root=8/Untagged", "a=8/Untagged", "a1=8/Untagged",
                                              "a11=8/Untagged", "b=8/Wall", "b1=8/Wall"}));
    // A null object is ignored.
    SceneObjectExtensions::SetLayerRecursively(nullptr, 3);
    SceneObjectExtensions::SetTagRecursively(nullptr, "x");
    // With no object to search the answer is null, the same as for a tag that nobody has.
    EXPECT_EQ(SceneObjectExtensions::FindChildByTagRecursively(nullptr, "Wall"), nullptr);
}

TEST_F(SceneTools, FindByTagAnswersTheFirstMatchDepthFirst) {
    SceneObject& root = Build();
    SceneObject* a11 = Find(root, "a/a1/a11");
    SceneObject* b = Find(root, "b");
    SceneObject* b1 = Find(root, "b/b1");
    // Checked before any tag is set, so a search of the whole tree that finds nothing is covered
    // too.
    EXPECT_EQ(SceneObjectExtensions::FindChildByTagRecursively(&root, "Cutter"), nullptr);

    // A deep match under the first child beats a shallow one under the second; the inactive
    // branch is searched too.
    a11->SetTag("Cutter");
    b->SetTag("Cutter");
    EXPECT_EQ(SceneObjectExtensions::FindChildByTagRecursively(&root, "Cutter"), a11);
    // The object itself wins over its children.
    b1->SetTag("Cutter");
    EXPECT_EQ(SceneObjectExtensions::FindChildByTagRecursively(b, "Cutter"), b);
    // An object without children can still be its own match.
    EXPECT_EQ(SceneObjectExtensions::FindChildByTagRecursively(b1, "Cutter"), b1);
    root.SetTag("Cutter");
    EXPECT_EQ(SceneObjectExtensions::FindChildByTagRecursively(&root, "Cutter"), &root);
}

TEST_F(SceneTools, ExecuteLeavesOnlyTransformsOfActiveObjectsInReverseOrder) {
    SceneObject& root = Build();
    root.AddComponent<Tracked>().label = "root.1";
    root.AddComponent<Tracked>().label = "root.2";
    Find(root, "a/a1")->AddComponent<Tracked>().label = "a1";  // inactive branch: kept
    Find(root, "b")->AddComponent<Tracked>().label = "b";
    Find(root, "b/b1")->AddComponent<Tracked>().label = "b1";
    Find(root, "b/b1")->AddComponent<Tracked>().label = "b1.2";
    RemoveAllComponentsInChildren& remover = root.AddComponent<RemoveAllComponentsInChildren>();
    // Needed because Execute destroys the remover too. The plain reference must not be used
    // afterwards, while this one can be asked whether the component is gone.
    const Ref<RemoveAllComponentsInChildren> weak(&remover);

    remover.Execute();
    EXPECT_FALSE(weak);  // destroyed at once, with everything else
    // Objects are handled from the last to the first, and so are the components on each: b1 loses
    // "b1.2" before "b1", then b follows, and the root comes last. The label "a1" is missing
    // because its branch is inactive.
    EXPECT_EQ(Tracked::order(), (std::vector<std::string>{"b1.2", "b1", "b", "root.2", "root.1"}));
    std::vector<std::string> seen;
    Walk(root, seen, [](SceneObject& o) { return std::to_string(o.components().size()); });
    // The transform counts as a component, so 1 means stripped bare. Only a1 shows 2, as it keeps
    // its Tracked; a and a11 never had more than a transform.
    EXPECT_EQ(seen, (std::vector<std::string>{"root=1", "a=1", "a1=2", "a11=1", "b=1", "b1=1"}));
    for (SceneObject* o : {&root, Find(root, "b"), Find(root, "b/b1")}) {
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->GetComponent<Transform>(), nullptr);
    }
    RunFrames(1);  // nothing left over for the end of the frame
    // The objects themselves stay in the world. Only their components were removed.
    EXPECT_EQ(world->FindRootObject("root"), &root);
}

TEST_F(SceneTools, ExecuteCopesWithADestroyHookRemovingAnotherComponent) {
    SceneObject& o = world->CreateObject("o");
    o.AddComponent<Tracked>().label = "t";
    // Added after Tracked and therefore removed before it. Its hook then destroys Tracked, which
    // is already gone when its own turn would come.
    o.AddComponent<TakesSiblingAlong>();
    RemoveAllComponentsInChildren& remover = o.AddComponent<RemoveAllComponentsInChildren>();
    remover.Execute();
    // A single entry shows that Tracked was destroyed once, not a second time by Execute.
    EXPECT_EQ(Tracked::order(), (std::vector<std::string>{"t"}));
    EXPECT_EQ(o.components().size(), 1u);
}

TEST_F(SceneTools, EditorDataComponentsLoadFromContentAndAreRegistered) {
    // The template file has to exist before the scene is loaded, because the Retemplater in the
    // scene refers to it.
    WriteContent("Fruits/Apple.template.json", R"({"object": {"name": "Apple"}})");
    WriteContent("Scenes/S.scene.json", R"({"objects": [
        {"id": 1, "name": "tool", "components": [
            {"class": "MaterialReplacer"},
            {"class": "Retemplater", "fields": {"template": {"template": "Fruits/Apple.template.json"},
             "objectsToRetemplate": [{"ref": 2}, {"ref": 3}], "useChildMode": true}},
            {"class": "RemoveAllComponentsInChildren"}]},
        {"id": 2, "name": "x"}, {"id": 3, "name": "y"}]})");
    Scene* s = loader->LoadScene("S");
    // The last log entry is added to explain a failed load. The check for an empty log is needed
    // because back() on an empty list is undefined.
    ASSERT_NE(s, nullptr) << (log.entries().empty() ? "" : log.entries().back().message);
    SceneObject* tool = s->FindRoot("tool");
    EXPECT_NE(tool->GetComponent<MaterialReplacer>(), nullptr);
    EXPECT_NE(tool->GetComponent<RemoveAllComponentsInChildren>(), nullptr);
    Retemplater* r = tool->GetComponent<Retemplater>();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->template_);
    EXPECT_EQ(r->template_->name(), "Apple");
    ASSERT_EQ(r->objectsToRetemplate.size(), 2u);
    // The scene lists objects 2 and 3 after the tool that refers to them, so references must also
    // work forwards. The order of the list is kept: 2 is x and 3 is y.
    EXPECT_EQ(r->objectsToRetemplate[0].get(), s->FindRoot("x"));
    EXPECT_EQ(r->objectsToRetemplate[1].get(), s->FindRoot("y"));
    EXPECT_TRUE(r->useChildMode);
    // Execute is reachable by name, as an editor command.
    EXPECT_NE(TypeOf<RemoveAllComponentsInChildren>().FindMethod("Execute", 0), nullptr);

    for (const char* name : {"MaterialReplacer", "Retemplater", "RemoveAllComponentsInChildren", "ReadOnlyAttribute",
                             "VectorRangeAttribute", "VectorIntRangeAttribute"})
        EXPECT_NE(ModuleRegistry::FindType(name), nullptr) << name;
    const TypeInfo& holder = TypeOf<RangeHolder>();
    EXPECT_NE(holder.FindField("loop")->FindMarker<VectorRangeAttribute>(), nullptr);
    // The range marker is on this field and the read-only one is not, so a lookup must answer by
    // marker type and not just return whatever the field carries.
    EXPECT_EQ(holder.FindField("loop")->FindMarker<ReadOnlyAttribute>(), nullptr);
    EXPECT_NE(holder.FindField("id")->FindMarker<ReadOnlyAttribute>(), nullptr);
}
