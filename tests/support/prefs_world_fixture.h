#pragma once
// Settings stores for tests: an in-memory store installed as the process-wide one for the
// life of an object, and a world fixture that has one.
#include <memory>

#include "platform/prefs/prefs_store.h"
#include "tests/support/world_fixture.h"

namespace testsupport {

// Installs a fresh in-memory PrefsStore for its lifetime; the previous store comes back after.
class ScopedPrefs {
public:
    ScopedPrefs() : m_store(platform::PrefsStore::InMemory()), m_previous(platform::SetPrefs(m_store.get())) {}
    ~ScopedPrefs() { platform::SetPrefs(m_previous); }
    ScopedPrefs(const ScopedPrefs&) = delete;
    ScopedPrefs& operator=(const ScopedPrefs&) = delete;

    [[nodiscard]] platform::PrefsStore& store() const { return *m_store; }

private:
    std::unique_ptr<platform::PrefsStore> m_store;
    platform::PrefsStore* m_previous;
};

// A world fixture with its own in-memory settings store installed for the test.
class PrefsWorldFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        m_prefs = std::make_unique<ScopedPrefs>();
        store = &m_prefs->store();
    }
    void TearDown() override {
        WorldFixture::TearDown();
        store = nullptr;
        m_prefs.reset();
    }

    platform::PrefsStore* store = nullptr;

private:
    std::unique_ptr<ScopedPrefs> m_prefs;
};

}  // namespace testsupport
