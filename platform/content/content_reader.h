#pragma once
// Reading content JSON into detached objects. An object entry:
//   {"id": 1, "name": "Blender", "tag": "Despawner", "layer": 0, "active": true,
//    "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"id": 2, "class": "Blender", "enabled": true, "fields": {...}}],
//    "children": [{...}]}
// Every key but "name" is optional. An entry may instead be an instance of a template:
//   {"id": 3, "template": "Fruit/Apple.template.json",
//    "overrides": {"name": "Apple 2", "position": [1, 4, 0],
//                  "Cuttable.monetaryValuePerSliceMinMax": [2, 5],   component by class
//                  "12.speed": 3,                                   component by its id in the template
//                  "Stem/MeshRenderer.enabled": false}}             a child by name path
// An override key is [child/child/]name|tag|layer|active|position|rotation|scale, or
// [child/...]Component.field[.field...] (nested records), where Component is a class name
// or the id of a component in the template file. Ids inside a template are its own: the
// file placing an instance refers to the instance by the entry's id.
// Field values that are references take the forms
//   {"ref": 2}                 an object or component of the same file, by id
//   {"asset": "Upgrades/Knife.asset.json"}    a data asset or imported file
//   {"template": "Fruits/Apple.template.json"} a template's root (or its component of the
//                                              field's class)
//   null                       empty
// Reading is all or nothing: any error throws ContentError and nothing built is kept.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/content/asset_database.h"
#include "platform/content/content_json.h"
#include "platform/content/data_asset.h"
#include "platform/scene/scene.h"

namespace platform {

// `ids`, when given, receives the ids the file defines and what each names.
std::unique_ptr<SceneObject> ReadTemplate(const nlohmann::json& doc, const std::string& file, AssetDatabase* db,
                                          AssetDatabase::IdTable* ids = nullptr);
// Roots of a scene file, built detached into `scene` (which is not yet loaded).
void ReadSceneObjects(const nlohmann::json& doc, const std::string& file, AssetDatabase* db, Scene& scene);
std::unique_ptr<DataAsset> ReadDataAsset(const nlohmann::json& doc, const std::string& file, AssetDatabase* db);

}  // namespace platform
