/*
 * Holds compile-time constants, nearly all of them plain literals grouped by use in nested structs
 * that carry no state. The exception is the animation ids, which AnimationParameterId computes
 * from a name during compilation. The PrefsKeys strings are the ones InternalAppData passes to the
 * preferences store, so they also name data that outlives a run.
 */
#pragma once
// InternalConstants: constants shared across the framework and the game: stored-setting key
// names, layers, tags, shader property names, animation parameter ids, the settings
// resource folder, a text pattern and advert placement ids.
#include <cstdint>
#include <string_view>

namespace kestrel_detail {
// Stable integer id of an animation parameter name (32-bit FNV-1a of its bytes).
constexpr int AnimationParameterId(std::string_view name) {
    // The FNV offset basis, which is also the result for an empty name before the cast to int.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // FNV-1a mixes in the byte before multiplying; swapping the two steps would change every
        // id. The unsigned char cast keeps a byte above 127 from being sign-extended into the
        // upper bits.
        h ^= static_cast<unsigned char>(c);
        // Unsigned arithmetic wraps modulo 2^32, which the hash relies on; a signed type would
        // overflow.
        h *= 16777619u;
    }
    // Ids can be negative: "a" hashes to 3826002220, which becomes -468965076. Do not treat a
    // negative id as "not found".
    return static_cast<int>(h);
}
}  // namespace kestrel_detail

struct InternalConstants {
    struct Values {};

    // The values are distinct but not listed in numeric order; 1 and 6 have no name here.
    struct Layers {
        static constexpr int Default = 0;
        static constexpr int IgnoreRaycast = 2;
        static constexpr int Player = 3;
        static constexpr int Character = 7;
        static constexpr int Water = 4;
        static constexpr int UI = 5;
    };

    // These are character pointers, so == between two of them compares addresses; compare the
    // text, for example through std::string_view.
    struct Tags {
        static constexpr const char* Untagged = "Untagged";
        static constexpr const char* Finish = "Finish";
        static constexpr const char* Player = "Player";
        static constexpr const char* Road = "Road";
        static constexpr const char* Enemy = "Enemy";
        static constexpr const char* Anchor = "Anchor";
    };

    // Parameter ids of the names equal to each constant's own name; fixed for the run.
    struct Animation {
        // The hash works on exact bytes, so the quoted text must keep its spelling and case.
        // Renaming only the constant leaves its id unchanged.
        struct Triggers {
            static constexpr int GameStarted = kestrel_detail::AnimationParameterId("GameStarted");
            static constexpr int DestroyCastle =
                kestrel_detail::AnimationParameterId("DestroyCastle");
            static constexpr int Cheer = kestrel_detail::AnimationParameterId("Cheer");
            static constexpr int Shoot = kestrel_detail::AnimationParameterId("Shoot");
        };
        struct Booleans {
            static constexpr int IsShielding = kestrel_detail::AnimationParameterId("IsShielding");
            static constexpr int IsWalking = kestrel_detail::AnimationParameterId("IsWalking");
            static constexpr int IsBrokenDown =
                kestrel_detail::AnimationParameterId("IsBrokenDown");
        };
        struct Floats {
            static constexpr int CheerCycle = kestrel_detail::AnimationParameterId("CheerCycle");
            static constexpr int IdleCycle = kestrel_detail::AnimationParameterId("IdleCycle");
        };
    };

    // The leading underscore is part of the string where it appears; PaletteColor has none.
    struct ShaderKeys {
        static constexpr const char* PaletteColor = "PaletteColor";
        static constexpr const char* BaseColor = "_BaseColor";
        static constexpr const char* SecondaryColor = "_SecondaryColor";
        static constexpr const char* VariableUv = "_VariableUv";
        static constexpr const char* DissolveAmount = "_DissolveAmount";
    };

    // Key names of the stored settings (see InternalAppData).
    struct PrefsKeys {
        // The Int and Float endings belong to the constant's name, not to the key: CurrentMoneyInt
        // is stored as "CurrentMoney". Changing a string makes reads miss the values saved under
        // the old key and return the default.
        static constexpr const char* CurrentLevelIndexInt = "CurrentLevelIndex";
        static constexpr const char* CurrentMoneyInt = "CurrentMoney";
        static constexpr const char* CharacterSkinIDInt = "CharacterSkinID";
        static constexpr const char* VibrationInt = "Vibration";
        static constexpr const char* FirstRunInt = "FirstRun";
        static constexpr const char* GameStart = "GameStart";
        static constexpr const char* SoundFloat = "Sound";
        static constexpr const char* GameFinishSent = "GameFinishSent";
        static constexpr const char* GameUnfinishedGameState = "GameUnfinishedGameState";
        static constexpr const char* SaveGame = "SaveGame";
    };

    struct ResourceFolders {
        static constexpr const char* Settings = "Settings";
    };

    // The match is greedy and runs to the last closing tag: in "<r>5</r> and <r>7</r>" it is
    // "5</r> and <r>7". The pattern uses lookbehind, which the default grammar of std::regex does
    // not support.
    struct Regex {
        // Matches whatever stands between "<r>" and "</r>".
        static constexpr const char* ReplaceTextPattern = "(?<=<r>)(.*)(?=</r>)";
    };

    // InternalAppData has no accessor for either of these tags.
    struct Shop {
        static constexpr const char* lastSelectedItemIndexPrefsTag = "lastSelectedItemIndex";
        static constexpr const char* ItemUnlockStatusPrefsTag = "ItemUnlockStatus";
    };

    // Several ids differ in wording from their constants, such as "get_health" for
    // GetReviveAdPlacement and "get_double_coins" for GetDoubleMoneyAdPlacement, so an id cannot
    // be derived from the constant's name.
    struct AdsPlacement {
        static constexpr const char* OnReplayAdPlacement = "ad_on_replay";
        static constexpr const char* OnLevelCompleteAdPlacement = "ad_on_level_complete";
        static constexpr const char* GetShopItemAdPlacement = "get_shop_entry";
        static constexpr const char* GetMoneyAdPlacement = "get_money";
        static constexpr const char* GetDoubleMoneyAdPlacement = "get_double_coins";
        static constexpr const char* GetReviveAdPlacement = "get_health";
    };
};
