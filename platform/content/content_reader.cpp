#include "platform/content/content_reader.h"

#include <unordered_map>

#include "platform/content/asset_database.h"
#include "platform/reflect/field_codec.h"
#include "platform/reflect/module.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

using nlohmann::json;

class FileLoadContext final : public LoadContext {
public:
    FileLoadContext(const std::string& file, AssetDatabase* db) : m_db(db) { SetFile(file); }

    void Define(const json& id, Object* o) {
        const std::string key = id.dump();
        if (!m_ids.emplace(key, o).second) Fail("id " + key + " is used twice");
    }

    Object* ResolveReference(const json& v, const TypeInfo& expected) override {
        if (v.is_null()) return nullptr;
        if (!v.is_object()) Fail("expected a reference {\"ref\": id}, {\"asset\": path}, {\"template\": path} or null");
        Object* o = nullptr;
        if (v.contains("ref")) {
            auto it = m_ids.find(v["ref"].dump());
            if (it == m_ids.end()) Fail("dangling reference: no object or component with id " + v["ref"].dump());
            o = it->second;
        } else if (v.contains("asset") && v["asset"].is_string()) {
            if (!m_db) Fail("asset references need an asset database");
            std::string why;
            o = m_db->LoadAssetQuietly(v["asset"].get<std::string>(), why);
            if (!o) Fail("dangling reference: asset \"" + v["asset"].get<std::string>() + "\" could not be loaded (" + why + ")");
        } else if (v.contains("template") && v["template"].is_string()) {
            if (!m_db) Fail("template references need an asset database");
            std::string why;
            o = m_db->LoadTemplateQuietly(v["template"].get<std::string>(), why);
            if (!o) Fail("dangling reference: template \"" + v["template"].get<std::string>() + "\" could not be loaded (" + why + ")");
        } else {
            Fail("expected a reference {\"ref\": id}, {\"asset\": path}, {\"template\": path} or null");
        }
        // A reference to an object where a component is expected means its component.
        if (!expected.IsAssignableFrom(o->GetType())) {
            if (auto* so = dynamic_cast<SceneObject*>(o)) {
                for (const auto& c : so->components())
                    if (expected.IsAssignableFrom(c->GetType())) return c.get();
            } else if (auto* gc = dynamic_cast<GameComponent*>(o); gc && expected.name() == "SceneObject") {
                return &gc->sceneObject();
            }
            Fail("the referenced " + o->GetType().name() + " is not a " + expected.name());
        }
        return o;
    }

private:
    std::unordered_map<std::string, Object*> m_ids;
    AssetDatabase* m_db;
};

struct PendingFields {
    GameComponent* component;
    const json* fields;
    std::string location;
};

const std::vector<std::string> kObjectKeys = {"id", "name", "tag", "layer", "active", "position",
                                              "rotation", "scale", "components", "children"};

std::unique_ptr<SceneObject> BuildObject(const json& j, FileLoadContext& ctx, std::vector<PendingFields>& pending,
                                         const std::string& where) {
    LoadContext::Scope scope(ctx, where);
    if (!j.is_object()) ctx.Fail("expected an object entry");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end()) {
            LoadContext::Scope s(ctx, it.key());
            ctx.Fail("unknown key \"" + it.key() + "\" of an object entry");
        }
    std::string name = "Object";
    if (j.contains("name")) {
        LoadContext::Scope s(ctx, "name");
        FieldCodec<std::string>::Read(name, j["name"], ctx);
    }
    auto o = std::make_unique<SceneObject>(name);
    if (j.contains("id")) ctx.Define(j["id"], o.get());
    if (j.contains("tag")) {
        LoadContext::Scope s(ctx, "tag");
        std::string tag;
        FieldCodec<std::string>::Read(tag, j["tag"], ctx);
        o->SetTag(tag);
    }
    if (j.contains("layer")) {
        LoadContext::Scope s(ctx, "layer");
        int layer = 0;
        FieldCodec<int>::Read(layer, j["layer"], ctx);
        o->SetLayer(layer);
    }
    if (j.contains("active")) {
        LoadContext::Scope s(ctx, "active");
        bool active = true;
        FieldCodec<bool>::Read(active, j["active"], ctx);
        if (!active) o->SetActive(false);
    }
    Transform& t = o->transform();
    if (j.contains("position")) {
        LoadContext::Scope s(ctx, "position");
        glm::vec3 p;
        FieldCodec<glm::vec3>::Read(p, j["position"], ctx);
        t.SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
        LoadContext::Scope s(ctx, "rotation");
        glm::quat q;
        FieldCodec<glm::quat>::Read(q, j["rotation"], ctx);
        t.SetLocalRotation(q);
    }
    if (j.contains("scale")) {
        LoadContext::Scope s(ctx, "scale");
        glm::vec3 sc;
        FieldCodec<glm::vec3>::Read(sc, j["scale"], ctx);
        t.SetLocalScale(sc);
    }
    if (j.contains("components")) {
        LoadContext::Scope s(ctx, "components");
        const json& comps = j["components"];
        if (!comps.is_array()) ctx.Fail("expected a list of components");
        for (std::size_t i = 0; i < comps.size(); ++i) {
            LoadContext::Scope ci(ctx, std::to_string(i));
            const json& c = comps[i];
            if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
                ctx.Fail("a component entry needs a \"class\"");
            for (auto it = c.begin(); it != c.end(); ++it)
                if (it.key() != "id" && it.key() != "class" && it.key() != "enabled" && it.key() != "fields")
                    ctx.Fail("unknown key \"" + it.key() + "\" of a component entry");
            const std::string cls = c["class"].get<std::string>();
            const TypeInfo* type = ModuleRegistry::FindType(cls);
            if (!type || !TypeOf<GameComponent>().IsAssignableFrom(*type)) ctx.Fail("unknown component class \"" + cls + "\"");
            GameComponent* gc = nullptr;
            if (type == &TypeOf<Transform>()) gc = &o->transform();
            else gc = o->AddComponent(*type);
            if (!gc) ctx.Fail("component class \"" + cls + "\" cannot be created (abstract?)");
            if (c.contains("id")) ctx.Define(c["id"], gc);
            if (c.contains("enabled")) {
                LoadContext::Scope se(ctx, "enabled");
                bool en = true;
                FieldCodec<bool>::Read(en, c["enabled"], ctx);
                if (!en) gc->SetEnabled(false);
            }
            if (c.contains("fields")) pending.push_back({gc, &c["fields"], ctx.Location() + "/fields"});
        }
    }
    if (j.contains("children")) {
        LoadContext::Scope s(ctx, "children");
        const json& ch = j["children"];
        if (!ch.is_array()) ctx.Fail("expected a list of children");
        for (std::size_t i = 0; i < ch.size(); ++i)
            World::AttachDetachedChild(*o, BuildObject(ch[i], ctx, pending, std::to_string(i)));
    }
    return o;
}

// Location strings are absolute; re-enter them for the field pass.
void ReadPendingFields(std::vector<PendingFields>& pending, FileLoadContext& ctx) {
    for (PendingFields& p : pending) {
        LoadContext::Scope s(ctx, p.location.substr(1));
        ReadStoredFields(p.component->GetType(), p.component, *p.fields, ctx);
    }
    for (PendingFields& p : pending) {
        p.component->onAfterRestore();
        p.component->onValuesEdited();
    }
}

}  // namespace

json ParseContentJson(const std::string& text, const std::string& file) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw ContentError(file + ": malformed JSON: " + e.what());
    }
}

std::unique_ptr<SceneObject> ReadTemplate(const json& doc, const std::string& file, AssetDatabase* db) {
    FileLoadContext ctx(file, db);
    if (!doc.is_object() || !doc.contains("object")) ctx.Fail("a template file needs an \"object\" entry");
    std::vector<PendingFields> pending;
    auto root = BuildObject(doc["object"], ctx, pending, "object");
    ReadPendingFields(pending, ctx);
    return root;
}

void ReadSceneObjects(const json& doc, const std::string& file, AssetDatabase* db, Scene& scene) {
    FileLoadContext ctx(file, db);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        ctx.Fail("a scene file needs an \"objects\" list");
    std::vector<PendingFields> pending;
    std::vector<std::unique_ptr<SceneObject>> roots;
    {
        LoadContext::Scope s(ctx, "objects");
        const json& objs = doc["objects"];
        for (std::size_t i = 0; i < objs.size(); ++i) roots.push_back(BuildObject(objs[i], ctx, pending, std::to_string(i)));
    }
    ReadPendingFields(pending, ctx);
    SceneAccess::SetRoots(scene, std::move(roots));
}

std::unique_ptr<DataAsset> ReadDataAsset(const json& doc, const std::string& file, AssetDatabase* db) {
    FileLoadContext ctx(file, db);
    if (!doc.is_object() || !doc.contains("class") || !doc["class"].is_string())
        ctx.Fail("a data asset needs a \"class\"");
    const std::string cls = doc["class"].get<std::string>();
    const TypeInfo* type = ModuleRegistry::FindType(cls);
    if (!type || !TypeOf<DataAsset>().IsAssignableFrom(*type)) {
        LoadContext::Scope s(ctx, "class");
        ctx.Fail("unknown data asset class \"" + cls + "\"");
    }
    std::unique_ptr<Object> o = type->CreateInstance();
    if (!o) ctx.Fail("data asset class \"" + cls + "\" cannot be created");
    std::unique_ptr<DataAsset> asset(static_cast<DataAsset*>(o.release()));
    if (doc.contains("fields")) {
        LoadContext::Scope s(ctx, "fields");
        ReadStoredFields(*type, asset.get(), doc["fields"], ctx);
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "class" && it.key() != "fields") {
            LoadContext::Scope s(ctx, it.key());
            ctx.Fail("unknown key \"" + it.key() + "\" of a data asset");
        }
    asset->onAfterRestore();
    asset->onValuesEdited();
    return asset;
}

}  // namespace platform
