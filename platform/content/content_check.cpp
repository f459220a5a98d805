/*
 * Lists the files under the content root, sorts them, and tries to load each one with the loader
 * its name selects. Scenes are read into a temporary Scene, while templates and assets go through
 * the database, which answers with an error string. During the loop a replacement log sink gathers
 * Error lines, so one file can add both a load error and logged errors to the report. Failures are
 * collected and the loop moves on to the next file.
 */
#include "platform/content/content_check.h"

#include <algorithm>
#include <filesystem>

#include "platform/content/content_reader.h"
#include "platform/log/log.h"
#include "platform/reflect/field_codec.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// An unreadable or malformed manifest adds one error and ends the check, but a bad entry is
// reported and the next one is still examined. For {"scenes": ["a.scene.json", 5]} the number
// gives "manifest.json: at /scenes/1: expected a scene path". Scenes are only looked up on disk
// here, not loaded.
void CheckManifest(AssetDatabase& db, ContentCheckReport& report) {
    std::string text;
    if (std::string why = db.ReadText("manifest.json", text); !why.empty()) {
        report.errors.push_back("manifest.json: " + why);
        return;
    }
    try {
        const nlohmann::json doc = ParseContentJson(text, "manifest.json");
        // The order of the tests matters: reading a key that a const json object lacks is
        // undefined, so contains() has to come before the lookups.
        if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
            throw ContentError("manifest.json: at /: expected {\"scenes\": [paths]} with at least one scene");
        for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
            const nlohmann::json& s = doc["scenes"][i];
            const std::string where = "manifest.json: at /scenes/" + std::to_string(i) + ": ";
            if (!s.is_string()) {
                report.errors.push_back(where + "expected a scene path");
                continue;
            }
            const std::string path = AssetDatabase::Normalise(s.get<std::string>());
            std::string why = db.CheckPath(path);
            if (why.empty() && !fs::is_regular_file(db.root() / path)) why = "no such scene file";
            if (!why.empty()) report.errors.push_back(where + "\"" + path + "\": " + why);
        }
    } catch (const std::exception& e) {
        report.errors.emplace_back(e.what());
    }
}

}  // namespace

ContentCheckReport CheckContent(AssetDatabase& db) {
    ContentCheckReport report;
    std::vector<std::string> files;
    std::error_code ec;
    // An error while stepping sets ec and ends the loop without throwing. The files found so far
    // are still checked, and the listing error joins the report.
    for (auto it = fs::recursive_directory_iterator(db.root(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory()) continue;
        files.push_back(fs::relative(it->path(), db.root()).generic_string());
    }
    if (ec) report.errors.push_back(db.root().string() + ": cannot list the folder: " + ec.message());
    // Directory order is unspecified, so sorting keeps the report in the same order from run to
    // run.
    std::sort(files.begin(), files.end());

    // Lines the objects log while they are built belong to the file being checked.
    std::vector<std::string> logged;
    // The sink refers to the local logged list, so the previous sink has to be put back before
    // this function returns.
    LogSink previous = SetLogSink([&](const LogEntry& e) {
        if (e.level == LogLevel::Error) logged.push_back(e.message);
    });
    for (const std::string& file : files) {
        if (file == "manifest.json") {
            ++report.filesChecked;
            CheckManifest(db, report);
            continue;
        }
        std::string error;
        logged.clear();
        // The two longer suffixes also end in ".json", so they must be tested before the general
        // case.
        if (file.ends_with(".scene.json")) {
            std::string text;
            error = db.ReadText(file, text);
            if (!error.empty()) {
                // ReadText's message is given the file name here; the errors thrown below already
                // begin with it.
                error = file + ": " + error;
            } else {
                try {
                    Scene scene(fs::path(file).filename().string(), file);
                    ReadSceneObjects(ParseContentJson(text, file), file, &db, scene);
                } catch (const std::exception& e) {
                    error = e.what();
                }
            }
        } else if (file.ends_with(".template.json")) {
            db.LoadTemplateQuietly(file, error);
        } else if (file.ends_with(".json") || db.HasImporterFor(file)) {
            // Data assets, imported files, and JSON of no known kind (which fails as such).
            db.LoadAssetQuietly(file, error);
        } else {
            continue;  // not content (notes, licences)
        }
        ++report.filesChecked;
        if (!error.empty()) report.errors.push_back(error);
        for (const std::string& line : logged) report.errors.push_back(file + ": while loading: " + line);
    }
    SetLogSink(previous);
    return report;
}

}  // namespace platform
