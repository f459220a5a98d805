#pragma once
// A world with its own in-memory settings store and the currency service created as the
// boot creates it.
#include <memory>

#include "game/economy/currency_manager.h"
#include "platform/prefs/prefs_store.h"
#include "tests/support/world_fixture.h"

namespace economytest {

class EconomyWorld : public testsupport::WorldFixture {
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
    CurrencyManager& CreateCurrency() {
        auto& c = world->CreateObject("-CurrencyManager").AddComponent<CurrencyManager>();
        c.RegisterCreatedInstance();
        return c;
    }

    std::unique_ptr<platform::PrefsStore> store;
    platform::PrefsStore* previous = nullptr;
};

}  // namespace economytest
