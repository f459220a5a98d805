#pragma once
// CurrencyManager: the persistent service that holds the player's money, a 32-bit signed
// amount stored under "CurrentMoney" (clamped at 0) on every change. Every change goes
// through the observable `currentMoney`, so each one notifies every listener. Sums that
// would leave the 32-bit range stop at its ends.
#include "framework/core/persistent_behaviour.h"
#include "game/economy/observable_value.h"

class CurrencyManager : public PersistentBehaviour<CurrencyManager> {
    KESTREL_CLASS(CurrencyManager, PersistentBehaviour<CurrencyManager>)
public:
    static void Reflect(TypeBuilder<CurrencyManager>& t);

    using Listener = void (*)(int previous, int current);

    [[nodiscard]] double GetCurrentMoney() const { return currentMoney.value(); }
    [[nodiscard]] bool HasEnoughMoney(int money) const { return GetCurrentMoney() >= money; }
    // Adds `amount`; throws std::out_of_range for a negative amount (money unchanged).
    void AddMoney(int amount);
    // Spends `amount` when the money suffices; otherwise, with `allowDischarge`, drains to
    // 0, else changes nothing and tells nobody.
    void UseMoney(int amount, bool allowDischarge);
    // Spends `amount` only when the money suffices; answers whether it did.
    bool TryUseMoney(int amount);

    // Adds a listener, then re-announces the money, so it (and every earlier listener) is
    // told the current amount at once, as both previous and new value.
    void AddMoneyChangeListener(Listener callback);
    template <class C>
    void AddMoneyChangeListener(C* target, void (C::*method)(int, int)) {
        currentMoney + Listen(target, method);
        Announce();
    }
    void AddMoneyChangeListener(platform::CallbackKey key, std::function<void(int, int)> fn,
                                const Object* owner = nullptr);
    // Removes the last equal listener; nothing is announced.
    void RemoveMoneyChangeListener(Listener callback);
    template <class C>
    void RemoveMoneyChangeListener(C* target, void (C::*method)(int, int)) {
        currentMoney - Listen(target, method);
    }
    void RemoveMoneyChangeListener(platform::CallbackKey key);

    // Its own listener: stores `newVal` as the money setting.
    void UpdateAppDataMoney(int oldVal, int newVal);
    // Re-announces the money to every listener (run at the end of the first frame).
    void LateStart();

    // Reads the stored money, starts storing every change and schedules LateStart for the
    // end of the first frame.
    void onCreated() override;
    void onEnabled() override;

    ObservableValue<int> currentMoney;

private:
    void Announce() { currentMoney* currentMoney.value(); }

    bool m_lateStartPending = false;
};
