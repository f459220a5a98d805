/*
 * Builds scenes, templates and data assets from parsed JSON. Scenes and templates take two passes:
 * the first creates the object tree, registers ids in a FileLoadContext and queues component field
 * values in a FileBuild, and the second writes those values and runs the hooks. This lets a field
 * refer to an id that appears later in the file. The queue holds pointers into the document and
 * into the new objects, so both must stay alive and in place until the second pass ends. Data
 * assets have a single object and are read directly. Nested context scopes supply the location for
 * errors.
 */
#include "platform/content/content_reader.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/content/asset_database.h"
#include "platform/reflect/field_codec.h"
#include "platform/reflect/module.h"
#include "platform/reflect/suggest.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

using nlohmann::json;

// Keys outside these lists are refused, so a newly supported key has to be added here as well as
// to the code that reads it. BuildInstance also uses the object lists to explain a key that is
// misplaced on a template instance.
const std::vector<std::string> kObjectKeys = {"id", "name", "tag", "layer", "active", "position",
                                              "rotation", "scale", "components", "children"};
const std::vector<std::string> kInstanceKeys = {"id", "template", "overrides"};
const std::vector<std::string> kComponentKeys = {"id", "class", "enabled", "fields"};
// Properties of an object itself that an entry or an override may set.
const std::vector<std::string> kObjectProperties = {"name", "tag", "layer", "active", "position", "rotation", "scale"};

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Holds the ids of one file and resolves the references written in it. Each reader call makes its
// own context, so equal ids in different files do not clash. The object pointers are borrowed.
class FileLoadContext final : public LoadContext {
public:
    FileLoadContext(const std::string& file, AssetDatabase* db) : m_db(db) { SetFile(file); }

    [[nodiscard]] AssetDatabase* db() const { return m_db; }

    void Define(const json& id, Object* o) {
        // Ids are compared by their JSON text, so the number 7 and the string "7" are two
        // different ids. ResolveReference dumps its "ref" value the same way to find them.
        const std::string key = id.dump();
        if (!m_ids.emplace(key, o).second) Fail("id " + key + " is used twice");
    }
    // An id of a template placed in this file: not reachable from here, but worth naming.
    void NoteInstanceId(const std::string& key, std::string instance) { m_instanceIds.emplace(key, std::move(instance)); }

    [[nodiscard]] const std::unordered_map<std::string, Object*>& ids() const { return m_ids; }

    // Null is a valid reference and gives nullptr. Otherwise "ref" is tried before "asset" and
    // "template", and the object found is then fitted to the expected type, so the result can be a
    // different object from the one named. The "ref" case works only after the first pass has
    // registered the ids.
    Object* ResolveReference(const json& v, const TypeInfo& expected) override {
        if (v.is_null()) return nullptr;
        if (!v.is_object()) Fail("expected a reference {\"ref\": id}, {\"asset\": path}, {\"template\": path} or null");
        Object* o = nullptr;
        if (v.contains("ref")) {
            const std::string key = v["ref"].dump();
            auto it = m_ids.find(key);
            if (it == m_ids.end()) {
                if (auto in = m_instanceIds.find(key); in != m_instanceIds.end())
                    Fail("reference into a template instance: id " + key + " belongs to " + in->second +
                         "; ids inside a template are its own: refer to the instance's id (its root, or its "
                         "component of the field's class)");
                Fail("dangling reference: no object or component with id " + key);
            }
            o = it->second;
        } else if (v.contains("asset") && v["asset"].is_string()) {
            const std::string path = v["asset"].get<std::string>();
            o = Load(path, "asset", [&](std::string& why) { return m_db->LoadAssetQuietly(path, why); });
        } else if (v.contains("template") && v["template"].is_string()) {
            const std::string path = v["template"].get<std::string>();
            o = Load(path, "template", [&](std::string& why) { return m_db->LoadTemplateQuietly(path, why); });
        } else {
            Fail("expected a reference {\"ref\": id}, {\"asset\": path}, {\"template\": path} or null");
        }
        // A reference to an object where a component is expected means its component.
        if (!expected.IsAssignableFrom(o->GetType())) {
            // An object stands for its first component, in component order, that fits the expected
            // type. In the other direction, a component stands for its object only when the field
            // expects exactly SceneObject.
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

    // Checks a path written in this file and loads it; fails naming both files.
    template <class LoadFn>
    Object* Load(const std::string& path, const char* kind, LoadFn load) {
        // Has to come first: the path check below and the loaders passed in use the database
        // without testing it for null. BuildInstance relies on this too when it uses ctx.db()
        // after a successful Load.
        if (!m_db) Fail(std::string(kind) + " references need an asset database");
        // Looks at the path as it was written, before Normalise. "/a", "\a" and "C:/a" are all
        // refused here, the last by its colon at index 1, which is read only when the path is long
        // enough.
        if (!path.empty() && (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':')))
            Fail(std::string(kind) + " \"" + path + "\": content paths are relative to the content folder");
        if (std::string why = m_db->CheckPath(AssetDatabase::Normalise(path)); !why.empty())
            Fail(std::string(kind) + " \"" + path + "\": " + why);
        std::string why;
        Object* o = load(why);
        if (!o) Fail("dangling reference: " + std::string(kind) + " \"" + path + "\" could not be loaded (" + why + ")");
        return o;
    }

private:
    std::unordered_map<std::string, Object*> m_ids;
    std::unordered_map<std::string, std::string> m_instanceIds;
    AssetDatabase* m_db;
};

// The fields pointer leads into the document, which the caller must keep unchanged until the field
// pass. The location is saved as text because the scopes that formed it are closed by then.
struct PendingFields {
    GameComponent* component;
    const json* fields;
    std::string location;
};
// One overridden field of a component of a template instance.
struct PendingOverride {
    GameComponent* component;
    const FieldInfo* field;
    // Held by value, unlike PendingFields, because a nested override is wrapped in new JSON that
    // exists nowhere in the document.
    json value;
    std::string location;
};
// What the first pass leaves for the field pass, once every id of the file is known.
struct FileBuild {
    std::vector<PendingFields> fields;
    std::vector<PendingOverride> overrides;
    std::vector<GameComponent*> instanceComponents;
};

// A description from the registry for an unregistered class takes precedence. Otherwise the
// suggestions are limited to types that can be created and that derive from base, so a component
// entry is not offered a data asset class.
std::string UnknownClass(const std::string& cls, const TypeInfo& base, const char* what) {
    if (std::string unregistered = ModuleRegistry::DescribeUnregistered(cls); !unregistered.empty()) return unregistered;
    std::vector<std::string> names;
    for (const Module* m : ModuleRegistry::All())
        for (const TypeInfo* t : m->types())
            if (t->CanCreate() && base.IsAssignableFrom(*t)) names.push_back(t->name());
    return "unknown " + std::string(what) + " class \"" + cls + "\"" + DidYouMean(cls, names);
}

void CheckKeys(const json& j, const std::vector<std::string>& allowed, FileLoadContext& ctx, const std::string& entry,
               const std::string& hint = {}) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!Contains(allowed, it.key())) {
            // Enters the key so that the failure location points at the unknown key itself and not
            // at the entry around it.
            LoadContext::Scope s(ctx, it.key());
            ctx.Fail("unknown key \"" + it.key() + "\" of " + entry + DidYouMean(it.key(), allowed) + hint);
        }
}

// Sets one of kObjectProperties of `o` from `v`.
void ReadObjectProperty(SceneObject& o, const std::string& key, const json& v, FileLoadContext& ctx) {
    // Enters the key as a scope of its own, so callers must be at the location of the object, not
    // of the property. Values are read into a local first and reach the object through its setters
    // only once the codec has accepted them. A key that is not an object property falls through
    // without effect, so callers check that beforehand.
    LoadContext::Scope s(ctx, key);
    Transform& t = o.transform();
    if (key == "name") {
        std::string name;
        FieldCodec<std::string>::Read(name, v, ctx);
        o.SetName(std::move(name));
    } else if (key == "tag") {
        std::string tag;
        FieldCodec<std::string>::Read(tag, v, ctx);
        o.SetTag(tag);
    } else if (key == "layer") {
        int layer = 0;
        FieldCodec<int>::Read(layer, v, ctx);
        o.SetLayer(layer);
    } else if (key == "active") {
        bool active = true;
        FieldCodec<bool>::Read(active, v, ctx);
        if (active != o.activeSelf()) o.SetActive(active);
    } else if (key == "position") {
        glm::vec3 p;
        FieldCodec<glm::vec3>::Read(p, v, ctx);
        t.SetLocalPosition(p);
    } else if (key == "rotation") {
        glm::quat q;
        FieldCodec<glm::quat>::Read(q, v, ctx);
        t.SetLocalRotation(q);
    } else if (key == "scale") {
        glm::vec3 sc;
        FieldCodec<glm::vec3>::Read(sc, v, ctx);
        t.SetLocalScale(sc);
    }
}

// Gathers names for spelling suggestions, from the type itself up through its bases. Private
// fields count only when the type declares them itself; those of a base are left out.
std::vector<std::string> StoredFieldNames(const TypeInfo& type) {
    std::vector<std::string> names;
    for (const TypeInfo* t = &type; t; t = t->base())
        for (const FieldInfo& f : t->fields())
            if (f.stored && (t == &type || !f.isPrivate)) names.push_back(f.name);
    return names;
}

std::unique_ptr<SceneObject> BuildObject(const json& j, FileLoadContext& ctx, FileBuild& build, const std::string& where);

// The copies of a template's objects and components, by walking both trees together.
void MapCopies(const SceneObject& original, SceneObject& copy, std::unordered_map<const Object*, Object*>& map) {
    // Pairs are matched by index, so this depends on the clone having its components and children
    // in the same order as the original. It has to run on a fresh clone, before anything changes
    // that order. Entries without a counterpart stay out of the map.
    map[&original] = &copy;
    const auto& oc = original.components();
    const auto& cc = copy.components();
    for (std::size_t i = 0; i < oc.size() && i < cc.size(); ++i) map[oc[i].get()] = cc[i].get();
    const auto& och = original.children();
    const auto& cch = copy.children();
    for (std::size_t i = 0; i < och.size() && i < cch.size(); ++i) MapCopies(*och[i], *cch[i], map);
}

// Ties a clone to the template it came from. The root is owned by BuildInstance, and ids, which
// may be null, is a table obtained from the database whose pointers lead to the original's
// objects. The copies map translates those into objects of this clone.
struct Instance {
    std::string path;
    SceneObject* root;
    const AssetDatabase::IdTable* ids;
    std::unordered_map<const Object*, Object*> copies;
};

// Finds the object at a '/'-separated path of child names below `root` ("" is the root).
SceneObject* FindChildPath(SceneObject* root, const std::string& path, FileLoadContext& ctx) {
    SceneObject* target = root;
    // For "A/B" the first turn takes "A" and sets start to 2; the second finds no slash, takes "B"
    // and sets start to 4, past the length of 3, which ends the loop. For "A/" start equals the
    // length, so an empty child name is looked up as well.
    for (std::size_t start = 0; !path.empty() && start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        SceneObject* next = nullptr;
        std::vector<std::string> names;
        for (const auto& c : target->children()) {
            names.push_back(c->name());
            // When children share a name, the first one is used.
            if (!next && c->name() == name) next = c.get();
        }
        if (!next)
            ctx.Fail("bad override path: \"" + target->name() + "\" has no child \"" + name + "\"" + DidYouMean(name, names));
        target = next;
        start = end + 1;
    }
    return target;
}

// Applies one "Component.field[.field]" override to `target` (the context is at its key).
void ApplyFieldOverride(Instance& inst, SceneObject* target, const std::string& key, const std::string& rest,
                        const json& value, FileLoadContext& ctx, FileBuild& build) {
    // The text before the first dot selects the component and the rest is a field path:
    // "Light.color.r" gives the selector "Light" and the path "color", "r".
    const auto dot = rest.find('.');
    if (dot == std::string::npos) {
        std::vector<std::string> options = kObjectProperties;
        ctx.Fail("bad override path \"" + key + "\": expected an object property (name, tag, layer, active, position, "
                 "rotation, scale) or Component.field" + DidYouMean(rest, options));
    }
    const std::string selector = rest.substr(0, dot);
    std::vector<std::string> fieldPath;
    for (std::size_t start = dot + 1;;) {
        const std::size_t end = rest.find('.', start);
        fieldPath.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Catches a leading, doubled or trailing dot in the field path, such as "Light.", which splits
    // into one empty part.
    for (const std::string& part : fieldPath)
        if (part.empty()) ctx.Fail("bad override path \"" + key + "\": an empty field name");

    // The component: by its id in the template file, else by class on the target object.
    GameComponent* component = nullptr;
    // The table is keyed by JSON text, so a selector made of digits and minus signs is looked up
    // as it is, and any other is first dumped to a quoted string. The lookup covers the whole
    // template: when an id matches, the component may sit on an object other than target.
    if (inst.ids) {
        const bool numeric = !selector.empty() && selector.find_first_not_of("-0123456789") == std::string::npos;
        const std::string idKey = numeric ? selector : json(selector).dump();
        if (auto it = inst.ids->find(idKey); it != inst.ids->end()) {
            // The table points at the template's own objects. Writing to one of those would change
            // what later instances are cloned from, so the id is translated to this instance's
            // copy.
            Object* copy = inst.copies.count(it->second) ? inst.copies.at(it->second) : nullptr;
            component = dynamic_cast<GameComponent*>(copy);
            if (!component)
                ctx.Fail("bad override path \"" + key + "\": id " + idKey + " of " + inst.path +
                         " names an object, not a component (reach an object by its child path)");
        }
    }
    if (!component) {
        const TypeInfo* type = ModuleRegistry::FindType(selector);
        std::vector<GameComponent*> matches;
        std::vector<std::string> names;
        for (const auto& c : target->components()) {
            names.push_back(c->GetType().name());
            // The selector matches the exact class name or a base class. A base that fits several
            // components on the object is an error rather than a silent choice of the first.
            if (c->GetType().name() == selector || (type && type->IsAssignableFrom(c->GetType()))) matches.push_back(c.get());
        }
        if (matches.empty())
            ctx.Fail("bad override path \"" + key + "\": \"" + target->name() + "\" has no " + selector + " component" +
                     DidYouMean(selector, names));
        if (matches.size() > 1)
            ctx.Fail("bad override path \"" + key + "\": \"" + target->name() + "\" has " + std::to_string(matches.size()) +
                     " " + selector + " components; name one by its id in " + inst.path);
        component = matches.front();
    }

    const TypeInfo& type = component->GetType();
    const FieldInfo* field = type.FindField(fieldPath.front());
    if (!field || !field->stored) {
        // Reached only when the type has no stored field of that name, so a stored field called
        // "enabled" takes precedence over the component's own switch. The switch is set at once,
        // since a bool needs no ids.
        if (fieldPath.size() == 1 && fieldPath.front() == "enabled") {
            bool enabled = true;
            FieldCodec<bool>::Read(enabled, value, ctx);
            if (enabled != component->enabled()) component->SetEnabled(enabled);
            return;
        }
        ctx.Fail("bad override path \"" + key + "\": " + type.name() + " has no field \"" + fieldPath.front() + "\"" +
                 DidYouMean(fieldPath.front(), StoredFieldNames(type)));
    }
    json v = value;
    if (fieldPath.size() > 1) {
        // Only a record held by value can be entered by name. A reference or a plain value has to
        // be replaced as a whole.
        if (field->isReference || field->valueType->kind() != TypeKind::Class)
            ctx.Fail("bad override path \"" + key + "\": " + type.name() + "." + field->name + " is a " +
                     field->valueType->name() + " value, not a record: override it whole");
        // Wraps from the innermost name outwards and stops at index 1, because index 0 is the
        // field itself. For the path a, b, c with value 1, v becomes {"c":1} and then
        // {"b":{"c":1}}, which is what field a reads.
        for (std::size_t i = fieldPath.size() - 1; i >= 1; --i) v = json{{fieldPath[i], std::move(v)}};
    }
    build.overrides.push_back({component, field, std::move(v), ctx.Location()});
}

// Clones the template, registers the instance's id, applies the overrides and lists the components
// for the hooks. The clone and its map must exist before the overrides, which find their targets
// in them. Object properties change at once, while component fields wait for the field pass.
std::unique_ptr<SceneObject> BuildInstance(const json& j, FileLoadContext& ctx, FileBuild& build) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!Contains(kInstanceKeys, it.key())) {
            LoadContext::Scope s(ctx, it.key());
            // The property names are also in kObjectKeys, so this test has to come first to give
            // the more specific advice.
            if (Contains(kObjectProperties, it.key()))
                ctx.Fail("a template instance sets \"" + it.key() + "\" in its \"overrides\"");
            if (Contains(kObjectKeys, it.key()))
                ctx.Fail("a template instance takes its \"" + it.key() + "\" from the template (change them through "
                         "\"overrides\" such as \"Child/Component.field\")");
            ctx.Fail("unknown key \"" + it.key() + "\" of a template instance" + DidYouMean(it.key(), kInstanceKeys));
        }
    Instance inst;
    std::unique_ptr<SceneObject> root;
    {
        LoadContext::Scope s(ctx, "template");
        if (!j["template"].is_string()) ctx.Fail("expected the path of a template file");
        inst.path = AssetDatabase::Normalise(j["template"].get<std::string>());
        auto* original = static_cast<SceneObject*>(
            ctx.Load(inst.path, "template", [&](std::string& why) { return ctx.db()->LoadTemplateQuietly(inst.path, why); }));
        // Only the clone is changed from here on; the original stays with the database to serve
        // other instances.
        root = World::CloneDetached(*original);
        inst.root = root.get();
        MapCopies(*original, *inst.root, inst.copies);
        inst.ids = ctx.db()->TemplateIds(inst.path);
    }
    std::string described = "the template instance of " + inst.path;
    if (j.contains("id")) {
        ctx.Define(j["id"], root.get());
        described += " (id " + j["id"].dump() + ")";
    }
    // These ids only improve the error for a reference into the instance. The first note for an id
    // is kept, so with two instances of one template the message names the first.
    if (inst.ids)
        for (const auto& [id, o] : *inst.ids) ctx.NoteInstanceId(id, described);

    if (j.contains("overrides")) {
        LoadContext::Scope s(ctx, "overrides");
        const json& overrides = j["overrides"];
        if (!overrides.is_object()) ctx.Fail("expected an object of overrides {\"path\": value}");
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string& key = it.key();
            // Splits at the last slash: "Stem/Leaf/Light.color" gives the child path "Stem/Leaf"
            // and the last part "Light.color". Without a slash the child path is empty and the
            // override applies to the root.
            const auto slash = key.rfind('/');
            const std::string childPath = slash == std::string::npos ? std::string() : key.substr(0, slash);
            const std::string last = slash == std::string::npos ? key : key.substr(slash + 1);
            SceneObject* target;
            {
                // This scope covers only the search, so a missing child is reported at the full
                // key. It closes before the property branch below, which builds a different
                // location.
                LoadContext::Scope k(ctx, key);
                target = FindChildPath(root.get(), childPath, ctx);
            }
            if (Contains(kObjectProperties, last)) {
                // Read under the property's own name, so errors point at "Stem/position".
                std::optional<LoadContext::Scope> k;
                if (!childPath.empty()) k.emplace(ctx, childPath);
                ReadObjectProperty(*target, last, it.value(), ctx);
                continue;
            }
            LoadContext::Scope k(ctx, key);
            ApplyFieldOverride(inst, target, key, last, it.value(), ctx, build);
        }
    }
    // Walks the whole clone with an explicit stack. Collection starts at index 1, so the first
    // component of each object is not queued for the hooks.
    std::vector<SceneObject*> stack = {root.get()};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (std::size_t i = 1; i < o->components().size(); ++i) build.instanceComponents.push_back(o->components()[i].get());
        for (const auto& c : o->children()) stack.push_back(c.get());
    }
    return root;
}

std::unique_ptr<SceneObject> BuildObject(const json& j, FileLoadContext& ctx, FileBuild& build, const std::string& where) {
    LoadContext::Scope scope(ctx, where);
    if (!j.is_object()) ctx.Fail("expected an object entry");
    // A "template" key alone turns the entry into an instance, so this is decided before the key
    // check, which does not allow that key.
    if (j.contains("template")) return BuildInstance(j, ctx, build);
    CheckKeys(j, kObjectKeys, ctx, "an object entry");
    auto o = std::make_unique<SceneObject>("Object");
    // The id is registered before the components and children are built, so if one of them repeats
    // it, the error is reported at the later entry.
    if (j.contains("id")) ctx.Define(j["id"], o.get());
    for (const std::string& key : kObjectProperties)
        if (j.contains(key)) ReadObjectProperty(*o, key, j[key], ctx);
    if (j.contains("components")) {
        LoadContext::Scope s(ctx, "components");
        const json& comps = j["components"];
        if (!comps.is_array()) ctx.Fail("expected a list of components");
        for (std::size_t i = 0; i < comps.size(); ++i) {
            LoadContext::Scope ci(ctx, std::to_string(i));
            const json& c = comps[i];
            if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
                ctx.Fail("a component entry needs a \"class\"");
            CheckKeys(c, kComponentKeys, ctx, "a component entry");
            const std::string cls = c["class"].get<std::string>();
            const TypeInfo* type = ModuleRegistry::FindType(cls);
            if (!type || !TypeOf<GameComponent>().IsAssignableFrom(*type)) {
                LoadContext::Scope sc(ctx, "class");
                ctx.Fail(UnknownClass(cls, TypeOf<GameComponent>(), "component"));
            }
            GameComponent* gc = nullptr;
            // The object already has its transform, so an entry of that class configures the
            // existing one instead of adding a second.
            if (type == &TypeOf<Transform>()) gc = &o->transform();
            else gc = o->AddComponent(*type);
            if (!gc) ctx.Fail("component class \"" + cls + "\" cannot be created (abstract?)");
            if (c.contains("id")) ctx.Define(c["id"], gc);
            if (c.contains("enabled")) {
                LoadContext::Scope se(ctx, "enabled");
                bool en = true;
                FieldCodec<bool>::Read(en, c["enabled"], ctx);
                // Only false calls the setter; true leaves the component as it was created.
                if (!en) gc->SetEnabled(false);
            }
            // The values are queued unread, because they may refer to objects that have not been
            // built yet. The saved location looks like "/objects/0/components/1/fields".
            if (c.contains("fields")) build.fields.push_back({gc, &c["fields"], ctx.Location() + "/fields"});
        }
    }
    if (j.contains("children")) {
        LoadContext::Scope s(ctx, "children");
        const json& ch = j["children"];
        if (!ch.is_array()) ctx.Fail("expected a list of children");
        for (std::size_t i = 0; i < ch.size(); ++i)
            World::AttachDetachedChild(*o, BuildObject(ch[i], ctx, build, std::to_string(i)));
    }
    return o;
}

// Location strings are absolute; re-enter them for the field pass.
void ReadPendingFields(FileBuild& build, FileLoadContext& ctx) {
    // Runs in a fixed order: entry fields, then overrides, then hooks. By the time a hook runs,
    // every queued value of the file has been written, including those of other components. The
    // context must be outside all scopes here, as the saved locations start at the root; substr(1)
    // drops their leading slash, since they are entered as a scope again.
    for (PendingFields& p : build.fields) {
        LoadContext::Scope s(ctx, p.location.substr(1));
        ReadStoredFields(p.component->GetType(), p.component, *p.fields, ctx);
    }
    std::unordered_set<GameComponent*> overridden;
    for (PendingOverride& p : build.overrides) {
        LoadContext::Scope s(ctx, p.location.substr(1));
        p.field->read(p.component, p.value, ctx);
        overridden.insert(p.component);
    }
    // This list has only the components whose entry has a "fields" key, so one without it gets
    // neither hook from here.
    for (PendingFields& p : build.fields) {
        p.component->onAfterRestore();
        p.component->onValuesEdited();
    }
    // Instance components were restored when copied; overridden ones again with their values.
    for (GameComponent* c : build.instanceComponents) {
        if (overridden.count(c)) c->onAfterRestore();
        c->onValuesEdited();
    }
}

// Turns a failure of anything but our own checks (the JSON library's type and range errors)
// into a content error at the location being read.
template <class Fn>
auto Guarded(FileLoadContext& ctx, Fn fn) {
    try {
        return fn();
    } catch (const ContentError&) {
        throw;
    } catch (const std::exception& e) {
        // The scopes inside fn have been destroyed by the time this runs, so the context is asked
        // for the location of the failure rather than the current one.
        throw ContentError(ctx.file() + ": at " + ctx.FailureLocation() + ": " + DescribeJsonError(e));
    }
}

}  // namespace

// Returns the finished tree, owned by the caller. The id table receives raw pointers into that
// tree, so its entries are valid only as long as those objects live.
std::unique_ptr<SceneObject> ReadTemplate(const json& doc, const std::string& file, AssetDatabase* db,
                                          AssetDatabase::IdTable* ids) {
    FileLoadContext ctx(file, db);
    return Guarded(ctx, [&] {
        if (!doc.is_object() || !doc.contains("object")) ctx.Fail("a template file needs an \"object\" entry");
        CheckKeys(doc, {"object"}, ctx, "a template file");
        FileBuild build;
        auto root = BuildObject(doc["object"], ctx, build, "object");
        ReadPendingFields(build, ctx);
        // Filled only after the field pass has succeeded, so a failed read adds nothing to the
        // table. Entries already in it are kept, because insert does not replace them.
        if (ids) ids->insert(ctx.ids().begin(), ctx.ids().end());
        return root;
    });
}

// The new roots stay in a local list until everything has been read. An error on the way destroys
// them and leaves the scene as it was.
void ReadSceneObjects(const json& doc, const std::string& file, AssetDatabase* db, Scene& scene) {
    FileLoadContext ctx(file, db);
    Guarded(ctx, [&] {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            ctx.Fail("a scene file needs an \"objects\" list");
        CheckKeys(doc, {"objects"}, ctx, "a scene file");
        FileBuild build;
        std::vector<std::unique_ptr<SceneObject>> roots;
        {
            // The scope must close before the field pass, which enters complete locations; left
            // open, it would put "objects" in front of them a second time.
            LoadContext::Scope s(ctx, "objects");
            const json& objs = doc["objects"];
            for (std::size_t i = 0; i < objs.size(); ++i) roots.push_back(BuildObject(objs[i], ctx, build, std::to_string(i)));
        }
        ReadPendingFields(build, ctx);
        SceneAccess::SetRoots(scene, std::move(roots));
    });
}

// A data asset defines no ids, so a {"ref": id} in its fields fails as dangling, while asset and
// template references still work when a database is given.
std::unique_ptr<DataAsset> ReadDataAsset(const json& doc, const std::string& file, AssetDatabase* db) {
    FileLoadContext ctx(file, db);
    return Guarded(ctx, [&] {
        if (!doc.is_object() || !doc.contains("class") || !doc["class"].is_string())
            ctx.Fail("a data asset needs a \"class\"");
        CheckKeys(doc, {"class", "fields"}, ctx, "a data asset");
        const std::string cls = doc["class"].get<std::string>();
        const TypeInfo* type = ModuleRegistry::FindType(cls);
        if (!type || !TypeOf<DataAsset>().IsAssignableFrom(*type)) {
            LoadContext::Scope s(ctx, "class");
            ctx.Fail(UnknownClass(cls, TypeOf<DataAsset>(), "data asset"));
        }
        std::unique_ptr<Object> o = type->CreateInstance();
        if (!o) ctx.Fail("data asset class \"" + cls + "\" cannot be created");
        // The cast relies on the IsAssignableFrom test above. Ownership passes through release()
        // straight into the typed pointer.
        std::unique_ptr<DataAsset> asset(static_cast<DataAsset*>(o.release()));
        if (doc.contains("fields")) {
            LoadContext::Scope s(ctx, "fields");
            ReadStoredFields(*type, asset.get(), doc["fields"], ctx);
        }
        // Both hooks run after the fields are set, and also when the file has no "fields" key,
        // unlike for the components of an object entry.
        asset->onAfterRestore();
        asset->onValuesEdited();
        return asset;
    });
}

}  // namespace platform
