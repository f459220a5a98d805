/*
 * Keeps the player's name in the preference store and passes the save document through to
 * InternalAppData, so no second copy of it exists here.
 */
#include "game/persistence/app_data.h"

#include "framework/persistence/internal_app_data.h"
#include "platform/prefs/prefs_store.h"

namespace {
// Stored names are found by this key; changing it makes them read as the default.
constexpr const char* kPlayerUsername = "PlayerUsername";
}

std::string AppData::PlayerUsername() { return platform::Prefs().GetText(kPlayerUsername, "Player"); }
void AppData::PlayerUsername(std::string_view value) { platform::Prefs().SetText(kPlayerUsername, value); }
std::string AppData::SaveGame() { return InternalAppData::SaveGame(); }
void AppData::SaveGame(std::string_view value) { InternalAppData::SaveGame(value); }
