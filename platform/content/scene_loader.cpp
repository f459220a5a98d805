/*
 * Brings scene files into the world and takes scenes out of it, either at once or spread over
 * phases. LoadScene reads, builds and activates in one call, while the async requests queue
 * operations in m_ops that OnAdvanceLoads prepares and marks ready and OnSceneActivations then
 * carries out in request order. A worker only reads and parses text; scene objects are built and
 * callbacks run in the phase calls. An operation stays in m_ops until it is carried out, fails or
 * is cancelled, and the scene queries also look there for pending scenes.
 */
#include "platform/content/scene_loader.h"

#include <algorithm>

#include "platform/content/content_reader.h"
#include "platform/log/log.h"
#include "platform/reflect/field_codec.h"

namespace platform {
namespace {

// "Scenes/Kitchen.scene.json" gives "Kitchen". A file with another ending keeps its whole file
// name, and so does one named just ".scene.json", which would otherwise become empty.
std::string NameOf(const std::string& path) {
    std::string n = std::filesystem::path(path).filename().string();
    const std::string ext = ".scene.json";
    if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) n.resize(n.size() - ext.size());
    return n;
}
}  // namespace

SceneOperation::~SceneOperation() {
    m_worker.Discard();
}

SceneLoader::SceneLoader(World& world, AssetDatabase& assets) : m_world(world), m_assets(assets) {
    world.AddSystem(this, -100);
}

SceneLoader::~SceneLoader() {
    m_world.RemoveSystem(this);
    // Operations still under way end here; callers may hold them longer than the world lives,
    // so their unfinished scenes go now.
    for (auto& op : m_ops) {
        // The worker goes first because its task writes m_doc and m_error through a raw pointer.
        op->m_worker.Discard();
        op->m_pending.reset();
        op->m_doc.reset();
    }
}

bool SceneLoader::LoadManifest() {
    m_manifest.clear();
    std::string text;
    if (const std::string error = m_assets.ReadText("manifest.json", text); !error.empty()) {
        LogErr("content: manifest.json: " + error);
        return false;
    }
    try {
        const auto doc = ParseContentJson(text, "manifest.json");
        if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
            throw ContentError("manifest.json: at /: expected {\"scenes\": [paths]}");
        for (const auto& s : doc["scenes"]) {
            if (!s.is_string()) throw ContentError("manifest.json: at /scenes: expected scene paths");
            m_manifest.push_back(AssetDatabase::Normalise(s.get<std::string>()));
        }
    } catch (const std::exception& e) {
        // Drops the paths added before the bad entry, so a manifest is taken whole or not at all.
        m_manifest.clear();
        LogErr(std::string("content: ") + e.what());
        return false;
    }
    return true;
}

// Accepts the short name or the full manifest path; the first match wins. With
// Scenes/Menu.scene.json and Scenes/Kitchen.scene.json listed, "Kitchen" gives 1. A scene that is
// not listed gives -1 but can still be loaded through PathOf.
int SceneLoader::BuildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < m_manifest.size(); ++i)
        if (NameOf(m_manifest[i]) == name || m_manifest[i] == name) return static_cast<int>(i);
    return -1;
}

std::string SceneLoader::PathOf(std::string_view name) const {
    const int i = BuildIndexOf(name);
    if (i >= 0) return m_manifest[i];
    return "Scenes/" + std::string(name) + ".scene.json";
}

std::unique_ptr<Scene> SceneLoader::Build(const std::string& name, const std::string& path, const nlohmann::json& doc) {
    auto scene = std::make_unique<Scene>(name, path, BuildIndexOf(name));
    ReadSceneObjects(doc, path, &m_assets, *scene);
    return scene;
}

// The new scene is complete before a loaded one is touched, so a failure reports through
// loadFailed, returns null and leaves the world's scenes as they were.
Scene* SceneLoader::LoadScene(std::string_view rawName, LoadSceneMode mode) {
    const std::string name(rawName);
    const std::string path = PathOf(name);
    std::unique_ptr<Scene> scene;
    try {
        std::string text;
        if (const std::string error = m_assets.ReadText(path, text); !error.empty()) throw ContentError(path + ": " + error);
        scene = Build(name, path, ParseContentJson(text, path));
    } catch (const std::exception& e) {
        ReportFailure(name, e.what());
        return nullptr;
    }
    if (mode == LoadSceneMode::Single)
        while (m_world.sceneCount() > 0) m_world.UnloadScene(m_world.GetSceneAt(m_world.sceneCount() - 1));
    Scene& s = m_world.AddLoadedScene(std::move(scene));
    if (mode == LoadSceneMode::Single) m_world.SetActiveScene(s);
    return &s;
}

std::shared_ptr<SceneOperation> SceneLoader::LoadSceneAsync(std::string_view rawName, LoadSceneMode mode) {
    auto op = std::make_shared<SceneOperation>();
    op->m_name = std::string(rawName);
    op->m_path = PathOf(rawName);
    op->m_mode = mode;
    op->m_requestFrame = m_frame;
    // The file is probed only once CheckPath has accepted the path.
    if (std::string why = m_assets.CheckPath(op->m_path); !why.empty() || !std::filesystem::is_regular_file(m_assets.root() / op->m_path)) {
        // Fails at its first activation phase, and never shows as a scene being loaded.
        op->m_error = op->m_path + ": " + (why.empty() ? "cannot open the file" : why);
        m_ops.push_back(op);
        return op;
    }
    // Made empty right away so that sceneCount and GetSceneAt show it while it loads. m_pending
    // owns it until activation moves it into the world.
    op->m_pending = std::make_unique<Scene>(op->m_name, op->m_path, BuildIndexOf(op->m_name));
    op->m_scene = op->m_pending.get();
    // The task takes a raw pointer: a shared one would let the operation's own worker keep it
    // alive. What it writes is read only after Wait.
    SceneOperation* raw = op.get();
    const AssetDatabase* assets = &m_assets;
    raw->m_worker.Start([raw, assets] {
        std::string text;
        const std::string error = assets->ReadText(raw->m_path, text);
        if (error.empty()) {
            try {
                raw->m_doc = std::make_unique<nlohmann::json>(ParseContentJson(text, raw->m_path));
            } catch (const std::exception& e) {
                raw->m_error = e.what();
            }
        } else {
            raw->m_error = raw->m_path + ": " + error;
        }
    });
    m_ops.push_back(op);
    return op;
}

// Returns null when the scene is not loaded, is kept alive, is already leaving or would be the
// last one. With three scenes and one leaving, 3 - 1 = 2 allows another; after that 3 - 2 = 1
// refuses.
std::shared_ptr<SceneOperation> SceneLoader::UnloadSceneAsync(Scene& scene) {
    if (!scene.isLoaded() || scene.isKeepAlive()) return nullptr;
    int leaving = 0;
    for (const auto& op : m_ops) {
        if (!op->m_unload) continue;
        if (op->m_unloadTarget.get() == &scene) return nullptr;  // already on its way out
        // A target that is already gone is no longer in the world's count, so it must not be
        // subtracted again.
        if (op->m_unloadTarget) ++leaving;
    }
    if (m_world.sceneCount() - leaving <= 1) return nullptr;
    auto op = std::make_shared<SceneOperation>();
    op->m_unload = true;
    op->m_name = scene.name();
    op->m_unloadTarget = &scene;
    op->m_requestFrame = m_frame;
    m_ops.push_back(op);
    return op;
}

int SceneLoader::sceneCount() const {
    int n = m_world.sceneCount();
    for (const auto& op : m_ops)
        if (op->m_pending) ++n;
    return n;
}

Scene* SceneLoader::GetSceneAt(int index) const {
    if (index < 0) return nullptr;
    if (index < m_world.sceneCount()) return &m_world.GetSceneAt(index);
    index -= m_world.sceneCount();
    // The index drops only for operations that have a pending scene. With two loaded scenes, index
    // 3 becomes 1 and picks the second pending one.
    for (const auto& op : m_ops)
        if (op->m_pending && index-- == 0) return op->m_pending.get();
    return nullptr;
}

Scene* SceneLoader::GetSceneByName(std::string_view name) const {
    const int n = sceneCount();
    for (int i = 0; i < n; ++i)
        if (Scene* s = GetSceneAt(i); s && s->name() == name) return s;
    return nullptr;
}

void SceneLoader::OnAdvanceLoads() {
    ++m_frame;
    for (auto& op : m_ops) {
        if (op->m_done || op->m_ready || op->m_requestFrame >= m_frame) continue;
        // Requested in an earlier frame: its reading is over by now (wait for it if not).
        op->m_worker.Wait();
        if (op->m_error.empty() && op->m_pending && op->m_doc) {
            // Built detached on the main thread (no hooks run), so a content error is known at 0.9.
            try {
                ReadSceneObjects(*op->m_doc, op->m_path, &m_assets, *op->m_pending);
            } catch (const std::exception& e) {
                op->m_error = e.what();
            }
            op->m_doc.reset();
        }
        // Failed operations become ready too, so that the activation phase can report and remove
        // them.
        op->m_ready = true;
        op->m_progress = 0.9f;
        if (!op->m_error.empty()) op->m_failed = true;
    }
}

// Neither completed nor loadFailed is invoked. An operation no longer queued is left alone, and a
// cancelled unload leaves its scene loaded.
void SceneLoader::Cancel(SceneOperation& operation) {
    auto it = std::find_if(m_ops.begin(), m_ops.end(), [&](const auto& p) { return p.get() == &operation; });
    if (it == m_ops.end()) return;
    // Keeps the operation alive past the erase, as the queue may hold the last reference.
    std::shared_ptr<SceneOperation> op = *it;
    m_ops.erase(it);
    op->m_worker.Discard();
    op->m_pending.reset();
    op->m_doc.reset();
    op->m_failed = true;
    op->m_done = true;
}

// State is set before the callback, so listeners see a finished operation.
void SceneLoader::Finish(SceneOperation& op) {
    op.m_progress = 1.f;
    op.m_done = true;
    op.completed.Invoke(op);
}

void SceneLoader::ReportFailure(const std::string& scene, const std::string& error) {
    LogErr("content: " + error);
    loadFailed.Invoke(scene, error);
}

void SceneLoader::Fail(SceneOperation& op, const std::string& error) {
    ReportFailure(op.m_name, error);
    op.m_failed = true;
    op.m_pending.reset();
    op.m_doc.reset();
    Finish(op);
}

void SceneLoader::OnSceneActivations() {
    // In request order, every operation that is read and allowed; held ones wait in place.
    // Completion callbacks may request new operations: those are not ready in this frame.
    for (std::size_t i = 0; i < m_ops.size();) {
        std::shared_ptr<SceneOperation> op = m_ops[i];
        if (!op->m_ready || !op->allowSceneActivation) {
            ++i;
            continue;
        }
        // Removed before any callback runs, since callbacks may add to m_ops. The next operation
        // slides into place i, so i does not advance.
        m_ops.erase(m_ops.begin() + static_cast<std::ptrdiff_t>(i));
        if (op->m_unload) {
            // Checked again because scenes may have gone since the request. If this is now the
            // last scene it stays, and the operation still finishes.
            if (Scene* s = op->m_unloadTarget.get(); s && s->isLoaded() && m_world.sceneCount() > 1) m_world.UnloadScene(*s);
            Finish(*op);
            continue;
        }
        if (!op->m_error.empty()) {
            Fail(*op, op->m_error);
            continue;
        }
        // Old scenes go only now, when the replacement is known to be built.
        if (op->m_mode == LoadSceneMode::Single)
            while (m_world.sceneCount() > 0) m_world.UnloadScene(m_world.GetSceneAt(m_world.sceneCount() - 1));
        Scene& s = m_world.AddLoadedScene(std::move(op->m_pending));
        if (op->m_mode == LoadSceneMode::Single) m_world.SetActiveScene(s);
        Finish(*op);
    }
}

}  // namespace platform
