/*
 * Keeps the player's money in currentMoney and passes changes on to listeners. Sums are worked out
 * in 64 bits and narrowed by Saturate before they reach currentMoney. onCreated loads the stored
 * balance and registers the listener that writes new values back; a further announcement follows
 * one frame after the first enabling.
 */
#include "game/economy/currency_manager.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "framework/persistence/internal_app_data.h"
#include "framework/utilities/frame_task_extensions.h"

namespace {
// Clamps instead of wrapping: 2147483600 plus 100 ends at 2147483647.
int Saturate(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<int>::min(),
                           hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
}
}  // namespace

void CurrencyManager::Reflect(TypeBuilder<CurrencyManager>& t) {
    t.method("AddMoney", &CurrencyManager::AddMoney);
    t.method("UseMoney", &CurrencyManager::UseMoney);
    t.method("LateStart", &CurrencyManager::LateStart);
}

void CurrencyManager::onCreated() {
    // Loaded before the saving listener is registered, so the announcement that follows
    // registration does not come ahead of the stored balance.
    currentMoney* InternalAppData::CurrentMoney();
    AddMoneyChangeListener(this, &CurrencyManager::UpdateAppDataMoney);
    // Frame tasks start once the component is enabled, which follows at once.
    m_lateStartPending = true;
}

void CurrencyManager::onEnabled() {
    if (!m_lateStartPending) return;
    // Cleared at once, so enabling the component again does not repeat the late start.
    m_lateStartPending = false;
    GameComponentExtensions::WaitForFrame(*this, [self = Ref<CurrencyManager>(this)] {
        if (CurrencyManager* c = self.get()) c->LateStart();
    });
}

void CurrencyManager::AddMoney(int amount) {
    if (amount < 0) throw std::out_of_range("Trying to add negative amount of money");
    currentMoney* Saturate(static_cast<std::int64_t>(currentMoney.value()) + amount);
}

// Too small a balance leaves the money untouched unless allowDischarge is set, which empties it:
// 30 minus 50 gives 0. The caller is not told which happened; TryUseMoney reports it.
void CurrencyManager::UseMoney(int amount, bool allowDischarge) {
    const std::int64_t rest = static_cast<std::int64_t>(currentMoney.value()) - amount;
    if (rest >= 0 || allowDischarge) currentMoney* Saturate(rest < 0 ? 0 : rest);
}

bool CurrencyManager::TryUseMoney(int amount) {
    const std::int64_t rest = static_cast<std::int64_t>(currentMoney.value()) - amount;
    if (rest < 0) return false;
    currentMoney* Saturate(rest);
    return true;
}

void CurrencyManager::AddMoneyChangeListener(Listener callback) {
    currentMoney + callback;
    // Comes after the registration, so the new listener is already in place for the announcement.
    Announce();
}

void CurrencyManager::AddMoneyChangeListener(platform::CallbackKey key,
                                             std::function<void(int, int)> fn,
                                             const Object* owner) {
    currentMoney + KeyedListener<int>{key, std::move(fn), owner};
    Announce();
}

void CurrencyManager::RemoveMoneyChangeListener(Listener callback) {
    currentMoney - callback;
}

// Takes the key given at registration, since a std::function cannot be compared with another.
void CurrencyManager::RemoveMoneyChangeListener(platform::CallbackKey key) {
    currentMoney - key;
}

void CurrencyManager::UpdateAppDataMoney(int, int newVal) {
    InternalAppData::CurrentMoney(newVal);
}

void CurrencyManager::LateStart() {
    Announce();
}
