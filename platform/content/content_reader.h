#pragma once
// Reading content JSON into detached objects. An object entry:
//   {"id": 1, "name": "Blender", "tag": "Despawner", "layer": 0, "active": true,
//    "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"id": 2, "class": "Blender", "enabled": true, "fields": {...}}],
//    "children": [{...}]}
// Every key but "name" is optional. Field values that are references take the forms
//   {"ref": 2}                 an object or component of the same file, by id
//   {"asset": "Upgrades/Knife.asset.json"}    a data asset or imported file
//   {"template": "Fruits/Apple.template.json"} a template's root (or its component of the
//                                              field's class)
//   null                       empty
// Reading is all or nothing: any error throws ContentError and nothing built is kept.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/content/data_asset.h"
#include "platform/scene/scene.h"

namespace platform {

class AssetDatabase;

// Parses JSON text; a syntax error throws ContentError naming the file, line and column.
nlohmann::json ParseContentJson(const std::string& text, const std::string& file);

std::unique_ptr<SceneObject> ReadTemplate(const nlohmann::json& doc, const std::string& file, AssetDatabase* db);
// Roots of a scene file, built detached into `scene` (which is not yet loaded).
void ReadSceneObjects(const nlohmann::json& doc, const std::string& file, AssetDatabase* db, Scene& scene);
std::unique_ptr<DataAsset> ReadDataAsset(const nlohmann::json& doc, const std::string& file, AssetDatabase* db);

}  // namespace platform
