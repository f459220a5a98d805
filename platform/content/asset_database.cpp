/*
 * Loads content files under m_root on demand and keeps each outcome, failures included, in
 * m_entries under its normalised path. The public loaders complete the path with Resolve and go
 * through LoadEntry, which refuses cycles and overlong chains before ReadFile picks an importer,
 * the template reader or the data asset reader. Those two readers are given this database, so one
 * load can start another; m_loading holds the files still being read. The pointers handed out
 * belong to the entries.
 */
#include "platform/content/asset_database.h"

#include <algorithm>
#include <fstream>

#include "platform/content/content_json.h"
#include "platform/content/content_reader.h"
#include "platform/log/log.h"
#include "platform/reflect/field_codec.h"
#include "platform/reflect/module.h"

namespace platform {
namespace fs = std::filesystem;
namespace {
// The longer endings come before ".json", so "ui/menu.asset.json" gives "menu" and not
// "menu.asset". Other names lose just their last extension.
std::string StemOf(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    for (const char* ext : {".asset.json", ".template.json", ".scene.json", ".json"})
        if (name.ends_with(ext)) return name.substr(0, name.size() - std::string_view(ext).size());
    return fs::path(name).stem().string();
}
}  // namespace

AssetDatabase::AssetDatabase(fs::path root) : m_root(std::move(root)) {}
// Leaves the world so that it keeps no pointer to a destroyed database. When the world went first,
// OnWorldDestroyed has cleared m_world and there is nothing to do.
AssetDatabase::~AssetDatabase() {
    if (m_world) m_world->RemoveSystem(this);
}

// Leaves the earlier world first, so the database is a system of one world at a time.
void AssetDatabase::AttachTo(World& world) {
    if (m_world) m_world->RemoveSystem(this);
    m_world = &world;
    world.AddSystem(this, -200);
}

// Backslashes are turned first so that a leading ".\" is recognised as "./". Parts such as ".."
// stay in the path; CheckPath deals with them.
std::string AssetDatabase::Normalise(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.rfind("./", 0) == 0) p.erase(0, 2);
    while (!p.empty() && p.front() == '/') p.erase(0, 1);
    return p;
}

// A second importer for the same extension replaces the first. Extensions are matched as
// case-sensitive path endings.
void AssetDatabase::RegisterImporter(std::string extension, Importer importer) {
    m_importers[std::move(extension)] = std::move(importer);
}

// Replaces whatever the path held: the old object is destroyed, so pointers to it must no longer
// be in use, and an earlier load error is cleared. A data asset keeps a name it already has, but
// its path is always set.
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

std::string AssetDatabase::CheckPath(std::string_view rawPath) const {
    const fs::path rel = fs::path(std::string(rawPath)).lexically_normal();
    if (rel.empty()) return "empty path";
    // Normalising moves any ".." that climbs out to the front ("a/../../b" becomes "../b"), so
    // looking at the first part is enough.
    if (rel.is_absolute() || rel.has_root_name() || *rel.begin() == "..")
        return "the path leaves the content folder";
    // A link inside the folder must not lead out of it either.
    std::error_code ec;
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // tail, so a file that does not exist can still be checked.
    const fs::path root = fs::weakly_canonical(m_root, ec);
    const fs::path full = fs::weakly_canonical(m_root / rel, ec);
    if (ec) return "cannot open the file";
    // Compares whole path parts: with the root "/data/content", "/data/content2/x" fails here,
    // though it would pass a plain text prefix test.
    const auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (r != root.end()) return "the path leads out of the content folder";
    return {};
}

std::string AssetDatabase::ReadText(std::string_view path, std::string& text) const {
    text.clear();
    if (std::string why = CheckPath(path); !why.empty()) return why;
    const fs::path file = m_root / fs::path(std::string(path)).lexically_normal();
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st)) return "cannot open the file";
    if (!fs::is_regular_file(st)) return "not a regular file";
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return "cannot open the file";
    if (size > kMaxFileBytes) return "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot open the file";
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short read; the text is cut to what
    // arrived instead of ending in zero bytes.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return "cannot read the file";
    return {};
}

// Reports every failure of its own by throwing; LoadEntry turns that into the entry's error.
// Importers are asked first, in order of extension, and the first whose ending matches takes the
// file. `ids` is passed on for templates only.
std::unique_ptr<Object> AssetDatabase::ReadFile(const std::string& path, IdTable& ids) {
    for (const auto& [ext, importer] : m_importers)
        if (path.ends_with(ext)) {
            if (std::string why = CheckPath(path); !why.empty()) throw ContentError(path + ": " + why);
            // A missing file is the importer's to answer (some give a stand-in).
            std::error_code ec;
            if (fs::exists(m_root / path, ec) && !fs::is_regular_file(m_root / path, ec))
                throw ContentError(path + ": not a regular file");
            ++m_filesRead;
            return importer(m_root / path);
        }
    std::string text;
    if (std::string why = ReadText(path, text); !why.empty()) throw ContentError(path + ": " + why);
    ++m_filesRead;
    const nlohmann::json doc = ParseContentJson(text, path);
    if (path.ends_with(".template.json")) return ReadTemplate(doc, path, this, &ids);
    if (path.ends_with(".asset.json")) {
        auto asset = ReadDataAsset(doc, path, this);
        asset->SetName(StemOf(path));
        asset->SetPath(path);
        return asset;
    }
    throw ContentError(path + ": unknown kind of content file (expected .scene.json, .template.json, .asset.json" +
                       ImporterList() + ")");
}

bool AssetDatabase::HasImporterFor(std::string_view path) const {
    for (const auto& [ext, importer] : m_importers)
        if (path.ends_with(ext)) return true;
    return false;
}

std::string AssetDatabase::ImporterList() const {
    std::string s;
    for (const auto& [ext, importer] : m_importers) s += ", " + ext;
    return s;
}

// The result is a map entry, whose address stays good while nested loads add more entries, or
// m_refused, which the next refusal overwrites. Callers therefore copy the error at once.
const AssetDatabase::Entry& AssetDatabase::LoadEntry(const std::string& path, bool log) {
    auto it = m_entries.find(path);
    Entry* e;
    if (it != m_entries.end()) {
        e = &it->second;
        // Asked for again while it is still being read: the files reference each other.
        if (auto at = std::find(m_loading.begin(), m_loading.end(), path); at != m_loading.end()) {
            std::string chain;
            // Starts at the repeated file, not at the outermost one: with A, B and C being read
            // and B asked for again, the chain reads B → C → B.
            for (; at != m_loading.end(); ++at) chain += *at + " \u2192 ";
            // The refusal goes into m_refused because the file's own entry is still being filled
            // by the outer call.
            m_refused = Entry{};
            m_refused.error = path + ": reference cycle: " + chain + path;
            return m_refused;
        }
    } else {
        // With 64 files open the next new one is refused, before an entry is made for it, so it
        // can still load later from a shorter chain.
        if (m_loading.size() >= kMaxLoadDepth) {
            m_refused = Entry{};
            m_refused.error = path + ": files reference each other more than " + std::to_string(kMaxLoadDepth) +
                              " deep (from " + m_loading.front() + ")";
            return m_refused;
        }
        // The entry must exist before reading starts: a nested request then finds it, and
        // m_loading tells that it is unfinished.
        e = &m_entries[path];
        m_loading.push_back(path);
        try {
            e->object = ReadFile(path, e->ids);
        } catch (const std::exception& ex) {
            e->error = ex.what();
            // The ids point into the object tree that was being built, which is not kept.
            e->ids.clear();
        }
        m_loading.pop_back();
        if (!e->error.empty()) e->object.reset();
    }
    // A failure is logged once, the first time it is asked for with logging.
    if (!e->error.empty() && log && !e->logged) {
        // A quiet load does not set this, so a later LoadAsset of the same path still logs the
        // stored error.
        e->logged = true;
        LogErr("content: " + e->error);
    }
    return *e;
}

// Only looks up what is already loaded; it never starts a load.
const AssetDatabase::IdTable* AssetDatabase::TemplateIds(std::string_view rawPath) const {
    auto it = m_entries.find(Resolve(rawPath, ".template.json"));
    if (it == m_entries.end() || !dynamic_cast<SceneObject*>(it->second.object.get())) return nullptr;
    return &it->second.ids;
}

std::string AssetDatabase::Resolve(std::string_view rawPath, const char* extension) const {
    std::string path = Normalise(rawPath);
    // The extension is added only if the path as given is neither held nor on disk and the longer
    // one is on disk. Otherwise the path stays as written, so an error names what the caller asked
    // for. Assets added in code need their full path.
    if (!m_entries.count(path) && !fs::exists(m_root / path) && fs::exists(m_root / (path + extension))) path += extension;
    return path;
}

Object* AssetDatabase::LoadAsset(std::string_view rawPath) {
    return LoadEntry(Resolve(rawPath, ".asset.json")).object.get();
}

Object* AssetDatabase::LoadAssetQuietly(std::string_view rawPath, std::string& error) {
    const Entry& e = LoadEntry(Resolve(rawPath, ".asset.json"), false);
    error = e.error;
    return e.object.get();
}

SceneObject* AssetDatabase::LoadTemplate(std::string_view rawPath) {
    return dynamic_cast<SceneObject*>(LoadEntry(Resolve(rawPath, ".template.json")).object.get());
}

SceneObject* AssetDatabase::LoadTemplateQuietly(std::string_view rawPath, std::string& error) {
    const Entry& e = LoadEntry(Resolve(rawPath, ".template.json"), false);
    error = e.error;
    auto* o = dynamic_cast<SceneObject*>(e.object.get());
    // The file loaded, but into something that is not a SceneObject, so there is no stored error
    // to pass on.
    if (!o && error.empty() && e.object) error = "not a template";
    return o;
}

std::vector<Object*> AssetDatabase::LoadAll(std::string_view rawFolder, const TypeInfo& type) {
    // Trailing slashes go so that "ui/" and "ui" mean the same folder; an empty folder means the
    // whole root.
    std::string folder = Normalise(rawFolder);
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::vector<std::string> paths;
    std::error_code ec;
    const fs::path dir = folder.empty() ? m_root : m_root / folder;
    if (fs::is_directory(dir, ec)) {
        // An error while walking ends the walk, and the paths found so far are still used.
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string rel = fs::relative(it->path(), m_root).generic_string();
            if (rel.ends_with(".asset.json")) paths.push_back(rel);
        }
    }
    // Assets added in code under this folder count too.
    for (const auto& [p, e] : m_entries)
        if ((folder.empty() || p.rfind(folder + "/", 0) == 0) && e.object && !fs::exists(m_root / p)) paths.push_back(p);
    // Gives the path order callers are promised, and std::unique needs equal paths side by side.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    std::vector<Object*> out;
    for (const std::string& p : paths) {
        // Peek at the class first so files of other classes are not built.
        if (!m_entries.count(p)) {
            // m_classOf remembers the class between calls, so a file that was passed over is not
            // parsed again by the next LoadAll.
            auto cls = m_classOf.find(p);
            if (cls == m_classOf.end()) {
                std::string text, name;
                try {
                    if (!ReadText(p, text).empty()) throw ContentError(p);
                    const auto doc = ParseContentJson(text, p);
                    if (doc.is_object() && doc.contains("class") && doc["class"].is_string()) name = doc["class"].get<std::string>();
                } catch (const std::exception&) {
                    name = "?";  // let the full load report the error once
                }
                cls = m_classOf.emplace(p, name).first;
            }
            const TypeInfo* t = cls->second == "?" ? nullptr : ModuleRegistry::FindType(cls->second);
            // Skips only a known class that does not fit. A failed peek or an unknown class goes
            // on to LoadEntry.
            if (cls->second != "?" && t && !type.IsAssignableFrom(*t)) continue;
        }
        Object* o = LoadEntry(p).object.get();
        // Entries already loaded skipped the peek, so the type is checked here too. The typed
        // LoadAll relies on this for its static_cast.
        if (o && type.IsAssignableFrom(o->GetType())) out.push_back(o);
    }
    return out;
}

}  // namespace platform
