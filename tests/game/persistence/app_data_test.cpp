// The game's stored values share the store with the framework's accessors.
#include <gtest/gtest.h>

#include "framework/persistence/internal_app_data.h"
#include "game/persistence/app_data.h"
#include "tests/support/prefs_world_fixture.h"

// Writes the saved game through one class and reads it through the other, in both directions,
// which works only while both use the same stored entry. The name is first read unset for its
// default.
TEST(AppData, PlayerNameDefaultsAndSaveGameIsSharedWithTheFramework) {
    testsupport::ScopedPrefs prefs;
    EXPECT_EQ(AppData::PlayerUsername(), "Player");
    AppData::PlayerUsername("Mika");
    EXPECT_EQ(AppData::PlayerUsername(), "Mika");
    AppData::SaveGame("{\"a\":1}");
    EXPECT_EQ(InternalAppData::SaveGame(), "{\"a\":1}");
    InternalAppData::SaveGame("{}");
    EXPECT_EQ(AppData::SaveGame(), "{}");
}
