#pragma once
// The game's own stored values: the player's name and (shared with the framework) the save
// document.
#include <string>
#include <string_view>

class AppData {
public:
    AppData() = delete;

    // Default "Player".
    [[nodiscard]] static std::string PlayerUsername();
    static void PlayerUsername(std::string_view value);
    // The same stored text as InternalAppData::SaveGame.
    [[nodiscard]] static std::string SaveGame();
    static void SaveGame(std::string_view value);
};
