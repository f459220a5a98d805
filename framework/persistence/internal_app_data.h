#pragma once
// InternalAppData: typed accessors of the settings the framework keeps in the PrefsStore.
// Every read goes to the store at the call and every write is handed to it at once; nothing
// is cached. Reads of an absent key give the default below. Booleans are stored as 1 / 0
// and read true only for a stored 1; the level index and the money are stored clamped at 0.
//
//   key                        type    default   accessor
//   "SaveGame"                 text    ""        SaveGame
//   "Sound"                    float   1.0       Sound
//   "Vibration"                int     1         Vibration (bool)
//   "FirstRun"                 int     1         IsFirstRun (bool)
//   "CurrentMoney"             int     0         CurrentMoney (stored as max(value, 0))
//   "CharacterSkinID"          int     0         SelectedCharacterSkinID
//   "GameStart"                int     0         GameStartedCount
//   "CurrentLevelIndex"        int     0         CurrentLevelIndex (stored as max(value, 0))
//   "GameFinishSent"           int     1         GameFinishSent (bool)
//   "GameUnfinishedGameState"  text    ""        GameUnfinishedGameState
#include <string>
#include <string_view>

class InternalAppData {
public:
    InternalAppData() = delete;

    // The JSON save document; empty when no save game exists.
    [[nodiscard]] static std::string SaveGame();
    static void SaveGame(std::string_view value);

    [[nodiscard]] static float Sound();
    static void Sound(float value);

    [[nodiscard]] static bool Vibration();
    static void Vibration(bool value);

    [[nodiscard]] static bool IsFirstRun();
    static void IsFirstRun(bool value);

    [[nodiscard]] static int CurrentMoney();
    static void CurrentMoney(int value);

    [[nodiscard]] static int SelectedCharacterSkinID();
    static void SelectedCharacterSkinID(int value);

    [[nodiscard]] static int GameStartedCount();
    static void GameStartedCount(int value);

    [[nodiscard]] static int CurrentLevelIndex();
    static void CurrentLevelIndex(int value);

    [[nodiscard]] static bool GameFinishSent();
    static void GameFinishSent(bool value);

    [[nodiscard]] static std::string GameUnfinishedGameState();
    static void GameUnfinishedGameState(std::string_view value);
};
