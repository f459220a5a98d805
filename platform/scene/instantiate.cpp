// Deep copy of an object tree through the stored fields of each component. References to
// objects inside the copied tree are remapped to their copies; others are kept.
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/reflect/field_codec.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

// Links the two passes of one clone: CopyTree fills toCopy, CloneStore fills byId while fields are
// written, and CloneLoad reads both. byId receives every object a stored field refers to, inside
// the tree as well as outside.
struct CloneMap {
    std::unordered_map<const Object*, Object*> toCopy;
    std::unordered_map<std::uint64_t, Object*> byId;  // originals referenced from outside the tree
};

class CloneStore final : public StoreContext {
public:
    explicit CloneStore(CloneMap& m) : m_map(m) {}
    nlohmann::json ReferenceTo(const Object* target) override {
        if (!target) return nullptr;
        // Recorded before the id goes into the json, because ResolveReference gets from the id
        // back to a pointer only through this map.
        m_map.byId[target->instanceId()] = const_cast<Object*>(target);
        return nlohmann::json{{"instance", target->instanceId()}};
    }
private:
    CloneMap& m_map;
};

class CloneLoad final : public LoadContext {
public:
    explicit CloneLoad(CloneMap& m) : m_map(m) { SetFile("<instantiate>"); }
    Object* ResolveReference(const nlohmann::json& v, const TypeInfo&) override {
        if (v.is_null()) return nullptr;
        // at() throws on an unknown id or a missing key; the catch in CloneDetached then logs it
        // for the component being read.
        Object* original = m_map.byId.at(v.at("instance").get<std::uint64_t>());
        auto it = m_map.toCopy.find(original);
        // With a tree A holding child B and an outside object X, a field pointing at B yields B's
        // copy, while one pointing at X yields X. A component that CopyTree skipped has no entry
        // either, so references to it keep the original.
        return it != m_map.toCopy.end() ? it->second : original;
    }
private:
    CloneMap& m_map;
};

// First pass: builds nodes and default-constructed components depth first, without stored fields.
// Those wait in pairs, since a field may refer to an object that is copied later in the walk.
std::unique_ptr<SceneObject> CopyTree(const SceneObject& src, CloneMap& map,
                                      std::vector<std::pair<const GameComponent*, GameComponent*>>& pairs) {
    auto dst = std::make_unique<SceneObject>(src.name());
    dst->SetTag(src.tag());
    dst->SetLayer(src.layer());
    // Keep the flag without hooks: the copy is still detached.
    if (!src.activeSelf()) dst->SetActive(false);
    const Transform& st = src.transform();
    Transform& dt = dst->transform();
    dt.SetLocalPosition(st.localPosition());
    dt.SetLocalRotation(st.localRotation());
    dt.SetLocalScale(st.localScale());
    map.toCopy[&src] = dst.get();
    map.toCopy[&st] = &dt;
    // Index 0 is the transform, which the SceneObject constructor has already made and which was
    // copied by hand above.
    for (std::size_t i = 1; i < src.components().size(); ++i) {
        const GameComponent& sc = *src.components()[i];
        if (sc.IsDestroyRequested()) continue;
        GameComponent* dc = dst->AddComponent(sc.GetType());
        if (!dc) {
            LogErr("scene: cannot copy component " + sc.GetType().name() + ": its class cannot be created", &src);
            continue;
        }
        if (!sc.enabled()) dc->SetEnabled(false);
        map.toCopy[&sc] = dc;
        pairs.emplace_back(&sc, dc);
    }
    for (const auto& ch : src.children()) {
        // A child awaiting destruction is left out together with its whole subtree.
        if (ch->IsDestroyRequested()) continue;
        std::unique_ptr<SceneObject> c = CopyTree(*ch, map, pairs);
        World::AttachDetachedChild(*dst, std::move(c));
    }
    return dst;
}

}  // namespace

std::unique_ptr<SceneObject> World::CloneDetached(const SceneObject& original) {
    CloneMap map;
    std::vector<std::pair<const GameComponent*, GameComponent*>> pairs;
    std::unique_ptr<SceneObject> copy = CopyTree(original, map, pairs);
    CloneStore store(map);
    CloneLoad load(map);
    // Runs only after CopyTree has finished, so toCopy is complete and references resolve in any
    // direction. onAfterRestore follows each component's own fields, so components later in pairs
    // are not restored yet when it runs.
    for (auto& [src, dst] : pairs) {
        nlohmann::json fields = nlohmann::json::object();
        WriteStoredFields(src->GetType(), src, fields, store);
        // A failure costs only this component: it stays attached with whatever was read before the
        // throw, and the loop goes on.
        try {
            ReadStoredFields(dst->GetType(), dst, fields, load);
            dst->onAfterRestore();
        } catch (const std::exception& e) {
            LogErr(std::string("scene: copying ") + src->GetType().name() + ": " + e.what(), src);
        }
    }
    return copy;
}

// Links only this one node and runs no hooks. In CopyTree both sides have a null scene, so the
// child's descendants need no update.
void World::AttachDetachedChild(SceneObject& parent, std::unique_ptr<SceneObject> child) {
    child->m_parent = &parent;
    child->m_scene = parent.m_scene;
    parent.m_children.push_back(std::move(child));
}

SceneObject& World::AdoptDetached(std::unique_ptr<SceneObject> object, Transform* parent) {
    // Hands over to the world that owns the parent; there owner equals this, so the call forwards
    // at most once.
    if (parent)
        if (World* owner = parent->sceneObject().world(); owner && owner != this)
            return owner->AdoptDetached(std::move(object), parent);
    SceneObject& ref = *object;
    Scene* scene;
    if (parent) {
        SceneObject& p = parent->sceneObject();
        ref.m_parent = &p;
        scene = p.m_scene;
        p.m_children.push_back(std::move(object));
    } else {
        scene = &EnsureScene();
        ref.m_parent = nullptr;
        scene->m_roots.push_back(std::move(object));
    }
    MoveToScene(ref, scene);
    HierarchyChanged();
    // A world matrix read while the tree was detached was computed without the parent, so it must
    // be rebuilt.
    ref.transform().MarkDirty();
    // Hooks wait for a loaded scene and an active chain of ancestors. Under a template parent
    // scene is null, and the copy stays without hooks.
    if (scene && scene->isLoaded() && ref.activeInHierarchy()) {
        std::vector<GameComponent*> comps;
        CollectComponents(ref, comps, true);
        AwakenComponents(comps);
    }
    return ref;
}

SceneObject& World::Instantiate(const SceneObject& original, Transform* parent) {
    return AdoptDetached(CloneDetached(original), parent);
}

SceneObject& World::Instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                                Transform* parent) {
    std::unique_ptr<SceneObject> copy = CloneDetached(original);
    SceneObject* raw = copy.get();
    // Pose before adoption, so onCreated/onEnabled see the final placement.
    if (parent) {
        // The given pose is in world space, so it is converted to the parent's. With an unrotated,
        // unscaled parent at (10,0,0), position (12,0,0) becomes local (2,0,0). Local scale is
        // left as copied, so the parent's scale still applies.
        copy->transform().SetLocalPosition(parent->InverseTransformPoint(position));
        copy->transform().SetLocalRotation(glm::inverse(parent->rotation()) * rotation);
    } else {
        copy->transform().SetLocalPosition(position);
        copy->transform().SetLocalRotation(rotation);
    }
    AdoptDetached(std::move(copy), parent);
    return *raw;
}

}  // namespace platform
