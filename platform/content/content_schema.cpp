#include "platform/content/content_schema.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/content/data_asset.h"
#include "platform/reflect/field_codec.h"
#include "platform/reflect/module.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace platform {
namespace {

using nlohmann::json;

class DefaultsStore final : public StoreContext {
public:
    json ReferenceTo(const Object*) override { return nullptr; }
};

// Floats widened to double print as 0.20000000298023224; give them their float spelling.
void TidyNumbers(json& j) {
    if (j.is_number_float()) {
        const float f = static_cast<float>(j.get<double>());
        char buf[32];
        for (int precision = 1; precision <= 9; ++precision) {
            std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
            if (std::strtof(buf, nullptr) == f) break;
        }
        const double tidy = std::strtod(buf, nullptr);
        if (tidy == std::floor(tidy) && std::abs(tidy) < 1e7) j = static_cast<std::int64_t>(tidy);
        else j = tidy;
    } else if (j.is_structured()) {
        for (auto& e : j) TidyNumbers(e);
    }
}

bool IsComponent(const TypeInfo& t) { return TypeOf<GameComponent>().IsAssignableFrom(t) && &t != &TypeOf<Transform>(); }
bool IsDataAsset(const TypeInfo& t) { return TypeOf<DataAsset>().IsAssignableFrom(t); }
bool IsRecord(const TypeInfo& t) { return t.kind() == TypeKind::Class && !TypeOf<Object>().IsAssignableFrom(t); }

// The loadable classes, in module and declaration order.
std::vector<const TypeInfo*> Loadable(bool (*kind)(const TypeInfo&)) {
    std::vector<const TypeInfo*> out;
    for (const Module* m : ModuleRegistry::All())
        for (const TypeInfo* t : m->types())
            if (t->CanCreate() && kind(*t)) out.push_back(t);
    return out;
}

// Stored, visible fields of `type` and its bases, base fields first.
std::vector<const FieldInfo*> StoredFields(const TypeInfo& type) {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = &type; t; t = t->base()) chain.insert(chain.begin(), t);
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t : chain)
        for (const FieldInfo& f : t->fields())
            if (f.stored && !f.hidden && (t == &type || !f.isPrivate)) out.push_back(&f);
    return out;
}

// "ObjectFactory<SlicePfxController>" for an instance of a class template.
std::string DisplayName(const TypeInfo& t) {
    // A class deriving from a template instance reports that instance's generic facts too;
    // only the instance itself carries the template's name.
    if (!t.IsGenericInstance() || t.name() != t.GenericDefinition().name()) return t.name();
    std::string n = t.name() + "<";
    for (std::size_t i = 0; i < t.genericArguments().size(); ++i) n += (i ? ", " : "") + DisplayName(*t.genericArguments()[i]);
    return n + ">";
}

json Defaults(const TypeInfo& type) {
    json out = json::object();
    DefaultsStore store;
    if (IsRecord(type)) {
        type.WriteRecordDefaults(out, store);
    } else if (IsComponent(type)) {
        SceneObject holder("defaults");
        if (GameComponent* c = holder.AddComponent(type)) WriteStoredFields(type, c, out, store);
    } else if (std::unique_ptr<Object> o = type.CreateInstance()) {
        WriteStoredFields(type, o.get(), out, store);
    }
    TidyNumbers(out);
    return out;
}

std::string TypeText(const FieldInfo& f) {
    if (f.isReference) return "reference to " + DisplayName(*f.valueType);
    if (f.elementType)
        return "list of " + std::string(f.elementIsReference ? "references to " : "") + DisplayName(*f.elementType);
    return DisplayName(*f.valueType);
}

// Records and enumerations reachable from the fields of `types`, in first-use order.
void CollectValueTypes(const std::vector<const TypeInfo*>& types, std::vector<const TypeInfo*>& records,
                       std::vector<const TypeInfo*>& enums) {
    std::set<const TypeInfo*> seen;
    std::function<void(const TypeInfo&)> visit = [&](const TypeInfo& t) {
        for (const FieldInfo* f : StoredFields(t)) {
            const TypeInfo* v = f->elementType ? f->elementType : f->valueType;
            const bool ref = f->elementType ? f->elementIsReference : f->isReference;
            if (ref || !v || !seen.insert(v).second) continue;
            if (v->kind() == TypeKind::Enum) enums.push_back(v);
            else if (IsRecord(*v)) {
                records.push_back(v);
                visit(*v);
            }
        }
    };
    for (const TypeInfo* t : types) visit(*t);
}

std::string Cell(std::string s) {
    std::string out;
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

void FieldTable(std::ostringstream& md, const TypeInfo& type, const json& defaults) {
    const auto fields = StoredFields(type);
    if (fields.empty()) {
        md << "No stored fields.\n\n";
        return;
    }
    md << "| field | type | default |\n|---|---|---|\n";
    for (const FieldInfo* f : fields) {
        std::string def = defaults.contains(f->name) ? defaults[f->name].dump() : "";
        md << "| `" << f->name << "` | " << Cell(TypeText(*f)) << " | " << (def.empty() ? "" : "`" + Cell(def) + "`");
        if (f->declaringType != &type) md << " (from " << f->declaringType->name() << ")";
        md << " |\n";
    }
    md << "\n";
}

json NumberArray(int n, const char* itemType = "number") {
    return {{"type", "array"}, {"items", {{"type", itemType}}}, {"minItems", n}, {"maxItems", n}};
}

// The schema of one value of class `t` (not a reference).
json ValueSchema(const TypeInfo& t) {
    const std::string& n = t.name();
    if (t.kind() == TypeKind::Enum) {
        json names = json::array();
        for (const auto& [name, value] : t.enumValues()) names.push_back(name);
        return {{"oneOf", {{{"enum", names}}, {{"type", "integer"}}}}};
    }
    if (IsRecord(t)) return {{"$ref", "#/definitions/record." + DisplayName(t)}};
    if (n == "Boolean") return {{"type", "boolean"}};
    if (n == "Int32") return {{"type", "integer"}, {"minimum", -2147483648LL}, {"maximum", 2147483647LL}};
    if (n == "UInt32") return {{"type", "integer"}, {"minimum", 0}, {"maximum", 4294967295LL}};
    if (n == "Int64" || n == "UInt64") return {{"type", "integer"}};
    if (n == "Single" || n == "Double") return {{"type", "number"}};
    if (n == "String") return {{"type", "string"}};
    if (n == "Vector2") return NumberArray(2);
    if (n == "Vector2Int") return NumberArray(2, "integer");
    if (n == "Vector3") return NumberArray(3);
    if (n == "Vector4") return NumberArray(4);
    if (n == "Quaternion")
        return {{"description", "Euler angles in degrees [x, y, z] (applied Z, then X, then Y), or [x, y, z, w]"},
                {"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}};
    if (n == "Color")
        return {{"oneOf",
                 {{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}},
                  {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}}}};
    if (n == "EditorCallList")
        return {{"type", "array"},
                {"items",
                 {{"type", "object"},
                  {"required", json::array({"target", "method"})},
                  {"properties", {{"target", {{"$ref", "#/definitions/reference"}}}, {"method", {{"type", "string"}}}, {"args", {{"type", "array"}}}}},
                  {"additionalProperties", false}}}};
    if (n == "AnimationCurve")
        return {{"type", "array"}, {"description", "keys [time, value] or [time, value, inTangent, outTangent] or {time, value, inTangent, outTangent}"}};
    return {{"description", n + " value"}};
}

json FieldSchema(const FieldInfo& f, const json& defaults) {
    json s;
    if (f.isReference) {
        s = {{"$ref", "#/definitions/reference"}};
    } else if (f.elementType) {
        s = {{"type", "array"},
             {"items", f.elementIsReference ? json{{"$ref", "#/definitions/reference"}} : ValueSchema(*f.elementType)}};
    } else {
        s = ValueSchema(*f.valueType);
    }
    // A $ref sibling is ignored in draft-07: wrap it so the default and type text show.
    if (s.contains("$ref")) s = {{"allOf", {s}}};
    s["description"] = TypeText(f) + (s.contains("description") ? ": " + s["description"].get<std::string>() : "");
    if (defaults.contains(f.name)) s["default"] = defaults[f.name];
    return s;
}

json ClassFieldsSchema(const TypeInfo& t, const json& defaults) {
    json props = json::object();
    for (const FieldInfo* f : StoredFields(t)) props[f->name] = FieldSchema(*f, defaults);
    return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
}

// "class" picks the fields' schema.
json ClassSwitch(const std::vector<const TypeInfo*>& types, const char* fieldsKey) {
    json names = json::array(), cases = json::array();
    for (const TypeInfo* t : types) {
        names.push_back(t->name());
        cases.push_back({{"if", {{"properties", {{"class", {{"const", t->name()}}}}}}},
                         {"then", {{"properties", {{fieldsKey, {{"$ref", "#/definitions/class." + t->FullName()}}}}}}}});
    }
    return {{"names", names}, {"cases", cases}};
}

// What the reference lists: loadable classes, and the records and enumerations they use.
struct Catalogue {
    std::vector<const TypeInfo*> components, assets, all, records, enums;
};
Catalogue CollectCatalogue() {
    Catalogue c;
    c.components = Loadable(IsComponent);
    c.assets = Loadable(IsDataAsset);
    c.all = c.components;
    c.all.insert(c.all.end(), c.assets.begin(), c.assets.end());
    CollectValueTypes(c.all, c.records, c.enums);
    return c;
}

}  // namespace

std::string ClassReferenceMarkdown() {
    const auto [components, assets, all, records, enums] = CollectCatalogue();

    std::ostringstream md;
    md << "# Content class reference\n\n"
          "Generated from the reflection registry by `build/shuriken-chef --dump-schema docs` (which also writes\n"
          "`docs/content.schema.json`); do not edit by hand: a test fails when this file is out of date.\n"
          "See [content.md](content.md) for the file formats. Defaults are the values a field has when\n"
          "content does not set it; references default to null.\n\n";
    auto section = [&](const char* title, const std::vector<const TypeInfo*>& types, const char* what) {
        md << "## " << title << "\n\n";
        for (const TypeInfo* t : types) {
            md << "### " << t->name() << "\n\n" << what << " of module " << t->moduleName();
            if (t->base() && t->base()->name() != "GameComponent" && t->base()->name() != "DataAsset")
                md << ", derives from " << DisplayName(*t->base());
            md << ".\n\n";
            FieldTable(md, *t, Defaults(*t));
        }
    };
    section("Components", components, "Component");
    section("Data assets", assets, "Data asset");
    md << "## Records\n\nValues written as JSON objects of their fields; fields left out keep their default.\n\n";
    for (const TypeInfo* r : records) {
        md << "### " << DisplayName(*r) << "\n\n";
        FieldTable(md, *r, Defaults(*r));
    }
    md << "## Enumerations\n\nWritten by value name (or by number).\n\n| enumeration | values |\n|---|---|\n";
    for (const TypeInfo* e : enums) {
        md << "| " << e->name() << " | ";
        for (std::size_t i = 0; i < e->enumValues().size(); ++i) md << (i ? ", " : "") << "`" << e->enumValues()[i].first << "`";
        md << " |\n";
    }
    return md.str();
}

json ContentJsonSchema() {
    const auto [components, assets, all, records, enums] = CollectCatalogue();

    json defs = json::object();
    for (const TypeInfo* t : all) defs["class." + t->FullName()] = ClassFieldsSchema(*t, Defaults(*t));
    for (const TypeInfo* r : records) {
        defs["record." + DisplayName(*r)] = ClassFieldsSchema(*r, Defaults(*r));
    }
    defs["reference"] = {
        {"description", "null, {\"ref\": id} in this file, {\"asset\": path} or {\"template\": path} in the content folder"},
        {"oneOf",
         {{{"type", "null"}},
          {{"type", "object"}, {"required", json::array({"ref"})}, {"properties", {{"ref", json::object()}}}, {"additionalProperties", false}},
          {{"type", "object"}, {"required", json::array({"asset"})}, {"properties", {{"asset", {{"type", "string"}}}}}, {"additionalProperties", false}},
          {{"type", "object"},
           {"required", json::array({"template"})},
           {"properties", {{"template", {{"type", "string"}}}}},
           {"additionalProperties", false}}}}};
    const json comp = ClassSwitch(components, "fields");
    defs["component"] = {{"type", "object"},
                         {"required", json::array({"class"})},
                         {"properties",
                          {{"id", json::object()},
                           {"class", {{"enum", comp["names"]}}},
                           {"enabled", {{"type", "boolean"}}},
                           {"fields", {{"type", "object"}}}}},
                         {"additionalProperties", false},
                         {"allOf", comp["cases"]}};
    defs["plainObject"] = {{"type", "object"},
                           {"properties",
                            {{"id", json::object()},
                             {"name", {{"type", "string"}}},
                             {"tag", {{"type", "string"}}},
                             {"layer", {{"type", "integer"}}},
                             {"active", {{"type", "boolean"}}},
                             {"position", NumberArray(3)},
                             {"rotation", ValueSchema(BuiltinType("Quaternion"))},
                             {"scale", NumberArray(3)},
                             {"components", {{"type", "array"}, {"items", {{"$ref", "#/definitions/component"}}}}},
                             {"children", {{"type", "array"}, {"items", {{"$ref", "#/definitions/objectEntry"}}}}}}},
                           {"additionalProperties", false}};
    defs["instance"] = {{"type", "object"},
                        {"required", json::array({"template"})},
                        {"properties",
                         {{"id", json::object()},
                          {"template", {{"type", "string"}, {"pattern", "\\.template\\.json$"}}},
                          {"overrides",
                           {{"type", "object"},
                            {"description", "[child/...]name|tag|layer|active|position|rotation|scale, or "
                                            "[child/...]Component.field[.field], Component a class name or a "
                                            "component id of the template"}}}}},
                        {"additionalProperties", false}};
    defs["objectEntry"] = {{"if", {{"required", json::array({"template"})}}},
                           {"then", {{"$ref", "#/definitions/instance"}}},
                           {"else", {{"$ref", "#/definitions/plainObject"}}}};
    defs["sceneFile"] = {{"type", "object"},
                         {"required", json::array({"objects"})},
                         {"properties", {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/definitions/objectEntry"}}}}}}},
                         {"additionalProperties", false}};
    defs["templateFile"] = {{"type", "object"},
                            {"required", json::array({"object"})},
                            {"properties", {{"object", {{"$ref", "#/definitions/objectEntry"}}}}},
                            {"additionalProperties", false}};
    const json asset = ClassSwitch(assets, "fields");
    defs["assetFile"] = {{"type", "object"},
                         {"required", json::array({"class"})},
                         {"properties", {{"class", {{"enum", asset["names"]}}}, {"fields", {{"type", "object"}}}}},
                         {"additionalProperties", false},
                         {"allOf", asset["cases"]}};
    defs["manifest"] = {{"type", "object"},
                        {"required", json::array({"scenes"})},
                        {"properties", {{"scenes", {{"type", "array"}, {"items", {{"type", "string"}}}, {"minItems", 1}}}}},
                        {"additionalProperties", false}};
    return {{"$schema", "http://json-schema.org/draft-07/schema#"},
            {"title", "Shuriken Chef content"},
            {"description",
             "Scene (*.scene.json), template (*.template.json), data asset (*.asset.json) and manifest files. "
             "Map a file pattern to #/definitions/sceneFile, templateFile, assetFile or manifest for exact checks."},
            {"anyOf",
             {{{"$ref", "#/definitions/sceneFile"}},
              {{"$ref", "#/definitions/templateFile"}},
              {{"$ref", "#/definitions/assetFile"}},
              {{"$ref", "#/definitions/manifest"}}}},
            {"definitions", defs}};
}

bool WriteContentReference(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
        error = "cannot make the folder " + folder + (ec ? ": " + ec.message() : "");
        return false;
    }
    auto write = [&](const char* name, const std::string& text) {
        const fs::path p = fs::path(folder) / name;
        std::ofstream out(p, std::ios::binary);
        out << text;
        out.close();
        if (!out) error = "cannot write " + p.string();
        return static_cast<bool>(out);
    };
    return write(kClassReferenceFile, ClassReferenceMarkdown()) && write(kSchemaFile, ContentJsonSchema().dump(1) + "\n");
}

}  // namespace platform
