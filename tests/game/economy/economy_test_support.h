#pragma once
// A world with its own in-memory settings store and the currency service created as the
// boot creates it.
#include <memory>

#include "game/economy/currency_manager.h"
#include "tests/support/prefs_world_fixture.h"

namespace economytest {

class EconomyWorld : public testsupport::PrefsWorldFixture {
protected:
    CurrencyManager& CreateCurrency() {
        auto& c = world->CreateObject("-CurrencyManager").AddComponent<CurrencyManager>();
        c.RegisterCreatedInstance();
        return c;
    }
};

}  // namespace economytest
