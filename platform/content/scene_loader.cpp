#include "platform/content/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/content/content_reader.h"
#include "platform/log/log.h"
#include "platform/reflect/field_codec.h"

namespace platform {
namespace {
SceneLoader* g_loader = nullptr;

std::string ReadText(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string NameOf(const std::string& path) {
    std::string n = std::filesystem::path(path).filename().string();
    const std::string ext = ".scene.json";
    if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) n.resize(n.size() - ext.size());
    return n;
}
}  // namespace

SceneOperation::~SceneOperation() {
    if (m_worker.joinable()) m_worker.join();
}

SceneLoader::SceneLoader(World& world, AssetDatabase& assets) : m_world(world), m_assets(assets) {
    g_loader = this;
    world.AddSystem(this, -100);
}

SceneLoader::~SceneLoader() {
    m_world.RemoveSystem(this);
    for (auto& op : m_ops)
        if (op->m_worker.joinable()) op->m_worker.join();
    if (g_loader == this) g_loader = nullptr;
}

SceneLoader* SceneLoader::Current() { return g_loader; }

bool SceneLoader::LoadManifest() {
    m_manifest.clear();
    std::string error;
    const std::string text = ReadText(m_assets.root() / "manifest.json", error);
    if (!error.empty()) {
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
        m_manifest.clear();
        LogErr(std::string("content: ") + e.what());
        return false;
    }
    return true;
}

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

Scene* SceneLoader::LoadScene(std::string_view rawName, LoadSceneMode mode) {
    const std::string name(rawName);
    const std::string path = PathOf(name);
    std::unique_ptr<Scene> scene;
    try {
        std::string error;
        const std::string text = ReadText(m_assets.root() / path, error);
        if (!error.empty()) throw ContentError(path + ": " + error);
        scene = Build(name, path, ParseContentJson(text, path));
    } catch (const std::exception& e) {
        LogErr(std::string("content: ") + e.what());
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
    const std::filesystem::path file = m_assets.root() / op->m_path;
    SceneOperation* raw = op.get();
    raw->m_worker = std::thread([raw, file] {
        std::string error;
        const std::string text = ReadText(file, error);
        if (error.empty()) {
            try {
                raw->m_doc = ParseContentJson(text, raw->m_path);
            } catch (const std::exception& e) {
                error = e.what();
            }
        } else {
            error = raw->m_path + ": " + error;
        }
        raw->m_error = error;
        raw->m_parsed.store(true, std::memory_order_release);
    });
    m_ops.push_back(op);
    return op;
}

std::shared_ptr<SceneOperation> SceneLoader::UnloadSceneAsync(Scene& scene) {
    if (!scene.isLoaded() || scene.isKeepAlive()) return nullptr;
    int pendingUnloads = 0;
    for (const auto& op : m_ops)
        if (op->m_unload) ++pendingUnloads;
    if (m_world.sceneCount() - pendingUnloads <= 1) return nullptr;
    auto op = std::make_shared<SceneOperation>();
    op->m_unload = true;
    op->m_name = scene.name();
    op->m_unloadTarget = &scene;
    op->m_parsed.store(true);
    m_ops.push_back(op);
    return op;
}

void SceneLoader::OnAdvanceLoads() {
    for (auto& op : m_ops) {
        if (op->m_done) continue;
        if (op->m_parsed.load(std::memory_order_acquire)) {
            op->m_progress = 0.9f;
        } else {
            // Reading: creep towards 0.9 so callers see movement.
            op->m_progress = std::min(0.85f, op->m_progress + 0.1f);
        }
    }
}

void SceneLoader::Finish(SceneOperation& op) {
    op.m_progress = 1.f;
    op.m_done = true;
    op.completed.Invoke(op);
}

void SceneLoader::OnSceneActivations() {
    // In request order; an operation held at 0.9 (or still reading) holds the rest.
    while (!m_ops.empty()) {
        std::shared_ptr<SceneOperation> op = m_ops.front();
        if (!op->m_parsed.load(std::memory_order_acquire) || !op->allowSceneActivation) break;
        if (op->m_worker.joinable()) op->m_worker.join();
        m_ops.erase(m_ops.begin());
        if (op->m_unload) {
            if (Scene* s = op->m_unloadTarget.get(); s && m_world.sceneCount() > 1) m_world.UnloadScene(*s);
            Finish(*op);
            continue;
        }
        if (!op->m_error.empty()) {
            LogErr("content: " + op->m_error);
            op->m_failed = true;
            Finish(*op);
            continue;
        }
        std::unique_ptr<Scene> scene;
        try {
            scene = Build(op->m_name, op->m_path, op->m_doc);
        } catch (const std::exception& e) {
            LogErr(std::string("content: ") + e.what());
            op->m_failed = true;
            Finish(*op);
            continue;
        }
        op->m_doc = nlohmann::json();
        if (op->m_mode == LoadSceneMode::Single)
            while (m_world.sceneCount() > 0) m_world.UnloadScene(m_world.GetSceneAt(m_world.sceneCount() - 1));
        Scene& s = m_world.AddLoadedScene(std::move(scene));
        if (op->m_mode == LoadSceneMode::Single) m_world.SetActiveScene(s);
        op->m_scene = &s;
        Finish(*op);
    }
}

}  // namespace platform
