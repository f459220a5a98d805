/*
 * Maps each setting to one key and one type in the preferences store. Every setting is an
 * overloaded pair: the call without an argument reads, the call with one writes. Flags share
 * ReadFlag and WriteFlag, so they have the same encoding and the same default.
 */
#include "framework/persistence/internal_app_data.h"

#include <algorithm>

#include "framework/persistence/internal_constants.h"
#include "platform/prefs/prefs_store.h"

namespace {
using Keys = InternalConstants::PrefsKeys;

// The fallback of 1 makes every flag true until something writes false. A stored 2 reads as false,
// because only an exact 1 counts.
bool ReadFlag(const char* key) {
    return platform::Prefs().GetInt(key, 1) == 1;
}
void WriteFlag(const char* key, bool value) {
    platform::Prefs().SetInt(key, value ? 1 : 0);
}
}  // namespace

std::string InternalAppData::SaveGame() {
    return platform::Prefs().GetText(Keys::SaveGame, "");
}
void InternalAppData::SaveGame(std::string_view value) {
    platform::Prefs().SetText(Keys::SaveGame, value);
}

float InternalAppData::Sound() {
    return platform::Prefs().GetFloat(Keys::SoundFloat, 1.0f);
}
// The value is stored as given, with no range applied.
void InternalAppData::Sound(float value) {
    platform::Prefs().SetFloat(Keys::SoundFloat, value);
}

bool InternalAppData::Vibration() {
    return ReadFlag(Keys::VibrationInt);
}
void InternalAppData::Vibration(bool value) {
    WriteFlag(Keys::VibrationInt, value);
}

bool InternalAppData::IsFirstRun() {
    return ReadFlag(Keys::FirstRunInt);
}
void InternalAppData::IsFirstRun(bool value) {
    WriteFlag(Keys::FirstRunInt, value);
}

int InternalAppData::CurrentMoney() {
    return platform::Prefs().GetInt(Keys::CurrentMoneyInt, 0);
}
// The clamp acts on writes only: -5 is stored as 0, but a negative number already in the store is
// read back unchanged.
void InternalAppData::CurrentMoney(int value) {
    platform::Prefs().SetInt(Keys::CurrentMoneyInt, std::max(value, 0));
}

int InternalAppData::SelectedCharacterSkinID() {
    return platform::Prefs().GetInt(Keys::CharacterSkinIDInt, 0);
}
void InternalAppData::SelectedCharacterSkinID(int value) {
    platform::Prefs().SetInt(Keys::CharacterSkinIDInt, value);
}

int InternalAppData::GameStartedCount() {
    return platform::Prefs().GetInt(Keys::GameStart, 0);
}
// Overwrites the count and does not add to it; to count a start, the caller reads the value and
// writes it back plus one.
void InternalAppData::GameStartedCount(int value) {
    platform::Prefs().SetInt(Keys::GameStart, value);
}

int InternalAppData::CurrentLevelIndex() {
    return platform::Prefs().GetInt(Keys::CurrentLevelIndexInt, 0);
}
void InternalAppData::CurrentLevelIndex(int value) {
    platform::Prefs().SetInt(Keys::CurrentLevelIndexInt, std::max(value, 0));
}

// True on a fresh store, so a caller that waits for false must see it written first.
bool InternalAppData::GameFinishSent() {
    return ReadFlag(Keys::GameFinishSent);
}
void InternalAppData::GameFinishSent(bool value) {
    WriteFlag(Keys::GameFinishSent, value);
}

std::string InternalAppData::GameUnfinishedGameState() {
    return platform::Prefs().GetText(Keys::GameUnfinishedGameState, "");
}
void InternalAppData::GameUnfinishedGameState(std::string_view value) {
    platform::Prefs().SetText(Keys::GameUnfinishedGameState, value);
}
