#pragma once
// AssetDatabase: loads content files under one root folder, once each, and owns what it
// loaded for the rest of the run. File kinds:
//   *.asset.json     a data asset: {"class": "UpgradeSO", "fields": {...}}
//   *.template.json  an object tree to instantiate: {"object": {...}}
//   *.scene.json     a scene: {"objects": [{...}, ...]}  (see content_reader.h)
//   other extensions through registered importers (e.g. .wav, .png)
// A file that fails to load logs one error "content: <file>: at <json location>: <what>"
// and answers null; nothing of it is kept. Paths stay inside the root: a path that leaves
// it (through "..", or a link to elsewhere) or names something other than a regular file
// is a content error, as is a file that references itself through others (the error shows
// the chain "A → B → A").
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/data_asset.h"
#include "platform/scene/world.h"

namespace platform {

// Also a (phase-less) world system, so components reach it as world().system<AssetDatabase>()
// once it is attached to their world.
class AssetDatabase : public WorldSystem {
public:
    // Makes an object from a file of a registered extension; throws ContentError on failure.
    using Importer = std::function<std::unique_ptr<Object>(const std::filesystem::path& file)>;

    explicit AssetDatabase(std::filesystem::path root);
    ~AssetDatabase() override;

    // Makes this the database of `world` (what world().system<AssetDatabase>() answers)
    // until the database or the world goes.
    void AttachTo(World& world);
    void OnWorldDestroyed() override { m_world = nullptr; }

    [[nodiscard]] const std::filesystem::path& root() const { return m_root; }

    // By path relative to the root; ".asset.json" may be left out. Null on failure.
    Object* LoadAsset(std::string_view path);
    // The same without logging a failure; `error` receives why it failed. For references
    // from another file, whose own error then names both files.
    Object* LoadAssetQuietly(std::string_view path, std::string& error);
    SceneObject* LoadTemplateQuietly(std::string_view path, std::string& error);
    template <class T>
    T* Load(std::string_view path) {
        return dynamic_cast<T*>(LoadAsset(path));
    }
    // The root object of a template file (detached: instantiate it to use it). Null on failure.
    SceneObject* LoadTemplate(std::string_view path);
    // Every data asset of class `type` (or a subclass) in `folder` and its subfolders, in
    // path order. Files of other classes are not kept; broken files log their error.
    std::vector<Object*> LoadAll(std::string_view folder, const TypeInfo& type);
    template <class T>
    std::vector<T*> LoadAll(std::string_view folder) {
        std::vector<T*> out;
        for (Object* o : LoadAll(folder, TypeOf<T>())) out.push_back(static_cast<T*>(o));
        return out;
    }
    // Ids defined in a loaded template file (the JSON text of each id) and what each names in
    // its root's tree; null when `path` is not a loaded template.
    using IdTable = std::map<std::string, Object*, std::less<>>;
    [[nodiscard]] const IdTable* TemplateIds(std::string_view path) const;

    // Reads a content file (path relative to the root) as text after checking that it is a
    // regular file inside the root and at most kMaxFileBytes long. Answers the reason it
    // could not ("cannot open the file", ...) or empty. Safe to call from worker threads.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
    [[nodiscard]] std::string ReadText(std::string_view path, std::string& text) const;
    // The reason `path` may not be read (outside the root, not a regular file), or empty.
    [[nodiscard]] std::string CheckPath(std::string_view path) const;

    // Files loaded while one is being read, nested (the current file last).
    [[nodiscard]] const std::vector<std::string>& loadingChain() const { return m_loading; }

    // How many files were read so far (for caching tests).
    [[nodiscard]] int filesRead() const { return m_filesRead; }

    // Whether a registered importer reads files such as `path`.
    [[nodiscard]] bool HasImporterFor(std::string_view path) const;
    // Registers an importer for an extension such as ".wav".
    void RegisterImporter(std::string extension, Importer importer);
    // Adopts an object made in code under a virtual path (tests, generated assets).
    Object* AddAsset(std::string path, std::unique_ptr<Object> asset);

    // Normalises a content path: forward slashes, no leading "./" or "/".
    static std::string Normalise(std::string_view path);

private:
    struct Entry {
        std::unique_ptr<Object> object;
        std::string error;  // set when loading failed
        bool logged = false;
        IdTable ids;  // templates only
    };
    // Files that reference each other: a chain deeper than this is refused.
    static constexpr std::size_t kMaxLoadDepth = 64;
    const Entry& LoadEntry(const std::string& path, bool log = true);
    std::string Resolve(std::string_view rawPath, const char* extension) const;
    std::string ImporterList() const;
    std::unique_ptr<Object> ReadFile(const std::string& path, IdTable& ids);

    std::filesystem::path m_root;
    World* m_world = nullptr;
    std::map<std::string, Entry, std::less<>> m_entries;
    std::map<std::string, std::string, std::less<>> m_classOf;  // data asset path -> class name
    std::map<std::string, Importer, std::less<>> m_importers;
    std::vector<std::string> m_loading;  // files being read, outermost first
    Entry m_refused;                     // answer for a cycle or a chain too deep
    int m_filesRead = 0;
};

}  // namespace platform
