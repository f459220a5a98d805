// The game's stored values share the store with the framework's accessors.
#include <gtest/gtest.h>

#include "framework/persistence/internal_app_data.h"
#include "game/persistence/app_data.h"
#include "platform/prefs/prefs_store.h"

TEST(AppData, PlayerNameDefaultsAndSaveGameIsSharedWithTheFramework) {
    auto store = platform::PrefsStore::InMemory();
    platform::PrefsStore* previous = platform::SetPrefs(store.get());
    EXPECT_EQ(AppData::PlayerUsername(), "Player");
    AppData::PlayerUsername("Mika");
    EXPECT_EQ(AppData::PlayerUsername(), "Mika");
    AppData::SaveGame("{\"a\":1}");
    EXPECT_EQ(InternalAppData::SaveGame(), "{\"a\":1}");
    InternalAppData::SaveGame("{}");
    EXPECT_EQ(AppData::SaveGame(), "{}");
    platform::SetPrefs(previous);
}
