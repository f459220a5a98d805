#include "platform/content/asset_database.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/content/content_reader.h"
#include "platform/log/log.h"
#include "platform/reflect/field_codec.h"
#include "platform/reflect/module.h"

namespace platform {
namespace fs = std::filesystem;
namespace {
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string StemOf(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    for (const char* ext : {".asset.json", ".template.json", ".scene.json", ".json"})
        if (EndsWith(name, ext)) return name.substr(0, name.size() - std::string_view(ext).size());
    return fs::path(name).stem().string();
}
}  // namespace

AssetDatabase::AssetDatabase(fs::path root) : m_root(std::move(root)) {}
AssetDatabase::~AssetDatabase() {
    if (m_world) m_world->RemoveSystem(this);
}

void AssetDatabase::AttachTo(World& world) {
    if (m_world) m_world->RemoveSystem(this);
    m_world = &world;
    world.AddSystem(this, -200);
}

std::string AssetDatabase::Normalise(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.rfind("./", 0) == 0) p.erase(0, 2);
    while (!p.empty() && p.front() == '/') p.erase(0, 1);
    return p;
}

void AssetDatabase::RegisterImporter(std::string extension, Importer importer) {
    m_importers[std::move(extension)] = std::move(importer);
}

Object* AssetDatabase::AddAsset(std::string path, std::unique_ptr<Object> asset) {
    Entry& e = m_entries[Normalise(path)];
    e.object = std::move(asset);
    e.error.clear();
    if (auto* d = dynamic_cast<DataAsset*>(e.object.get())) {
        if (d->name().empty()) d->SetName(StemOf(path));
        d->SetPath(Normalise(path));
    }
    return e.object.get();
}

std::unique_ptr<Object> AssetDatabase::ReadFile(const std::string& path) {
    const fs::path file = m_root / path;
    for (const auto& [ext, importer] : m_importers)
        if (EndsWith(path, ext)) {
            ++m_filesRead;
            return importer(file);
        }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(path + ": cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    ++m_filesRead;
    const nlohmann::json doc = ParseContentJson(ss.str(), path);
    if (EndsWith(path, ".template.json")) {
        auto root = ReadTemplate(doc, path, this);
        return root;
    }
    if (EndsWith(path, ".asset.json")) {
        auto asset = ReadDataAsset(doc, path, this);
        asset->SetName(StemOf(path));
        asset->SetPath(path);
        return asset;
    }
    throw ContentError(path + ": unknown kind of content file");
}

AssetDatabase::Entry& AssetDatabase::LoadEntry(const std::string& path, bool log) {
    auto it = m_entries.find(path);
    Entry* e;
    if (it != m_entries.end()) {
        e = &it->second;
    } else {
        e = &m_entries[path];
        try {
            e->object = ReadFile(path);
        } catch (const std::exception& ex) {
            e->error = ex.what();
        }
    }
    // A failure is logged once, the first time it is asked for with logging.
    if (!e->error.empty() && log && !e->logged) {
        e->logged = true;
        LogErr("content: " + e->error);
    }
    return *e;
}

std::string AssetDatabase::Resolve(std::string_view rawPath, const char* extension) const {
    std::string path = Normalise(rawPath);
    if (!m_entries.count(path) && !fs::exists(m_root / path) && fs::exists(m_root / (path + extension))) path += extension;
    return path;
}

Object* AssetDatabase::LoadAsset(std::string_view rawPath) {
    return LoadEntry(Resolve(rawPath, ".asset.json")).object.get();
}

Object* AssetDatabase::LoadAssetQuietly(std::string_view rawPath, std::string& error) {
    Entry& e = LoadEntry(Resolve(rawPath, ".asset.json"), false);
    error = e.error;
    return e.object.get();
}

SceneObject* AssetDatabase::LoadTemplate(std::string_view rawPath) {
    return dynamic_cast<SceneObject*>(LoadEntry(Resolve(rawPath, ".template.json")).object.get());
}

SceneObject* AssetDatabase::LoadTemplateQuietly(std::string_view rawPath, std::string& error) {
    Entry& e = LoadEntry(Resolve(rawPath, ".template.json"), false);
    error = e.error;
    auto* o = dynamic_cast<SceneObject*>(e.object.get());
    if (!o && error.empty() && e.object) error = "not a template";
    return o;
}

std::vector<Object*> AssetDatabase::LoadAll(std::string_view rawFolder, const TypeInfo& type) {
    std::string folder = Normalise(rawFolder);
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::vector<std::string> paths;
    std::error_code ec;
    const fs::path dir = folder.empty() ? m_root : m_root / folder;
    if (fs::is_directory(dir, ec)) {
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string rel = fs::relative(it->path(), m_root).generic_string();
            if (EndsWith(rel, ".asset.json")) paths.push_back(rel);
        }
    }
    // Assets added in code under this folder count too.
    for (const auto& [p, e] : m_entries)
        if ((folder.empty() || p.rfind(folder + "/", 0) == 0) && e.object && !fs::exists(m_root / p)) paths.push_back(p);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    std::vector<Object*> out;
    for (const std::string& p : paths) {
        // Peek at the class first so files of other classes are not built.
        if (!m_entries.count(p)) {
            auto cls = m_classOf.find(p);
            if (cls == m_classOf.end()) {
                std::ifstream in(m_root / p, std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                std::string name;
                try {
                    const auto doc = nlohmann::json::parse(ss.str());
                    if (doc.is_object() && doc.contains("class") && doc["class"].is_string()) name = doc["class"].get<std::string>();
                } catch (const std::exception&) {
                    name = "?";  // let the full load report the error once
                }
                cls = m_classOf.emplace(p, name).first;
            }
            const TypeInfo* t = cls->second == "?" ? nullptr : ModuleRegistry::FindType(cls->second);
            if (cls->second != "?" && t && !type.IsAssignableFrom(*t)) continue;
        }
        Object* o = LoadEntry(p).object.get();
        if (o && type.IsAssignableFrom(o->GetType())) out.push_back(o);
    }
    return out;
}

}  // namespace platform
