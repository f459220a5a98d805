#pragma once
// Checks a whole content folder: every scene, template, data asset and imported file under
// it is loaded, whether or not anything references it, and every failure is collected (the
// file, the JSON location and what was wrong). Used by `--check-content` and by CI on
// content/ and on each test fixture folder.
#include <string>
#include <vector>

#include "platform/content/asset_database.h"

namespace platform {

struct ContentCheckReport {
    int filesChecked = 0;
    // One line per problem: "<file>: at <location>: <what>".
    std::vector<std::string> errors;
    [[nodiscard]] bool ok() const { return errors.empty(); }
};

// Loads everything under `db`'s root. Errors the loaded objects log themselves while they
// are built (validation in their hooks) count too. `db` keeps what loaded.
ContentCheckReport CheckContent(AssetDatabase& db);

}  // namespace platform
