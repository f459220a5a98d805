#pragma once
// A world fixture with its own in-memory settings store installed for the test.
#include <memory>

#include "platform/prefs/prefs_store.h"
#include "tests/support/world_fixture.h"

namespace persisttest {

class PrefsWorld : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        store = platform::PrefsStore::InMemory();
        previous = platform::SetPrefs(store.get());
    }
    void TearDown() override {
        WorldFixture::TearDown();
        platform::SetPrefs(previous);
        store.reset();
    }

    std::unique_ptr<platform::PrefsStore> store;
    platform::PrefsStore* previous = nullptr;
};

}  // namespace persisttest
