#pragma once
// ComboManager: counts the player's consecutive slices (reset after resetComboAfter seconds
// of game time without one, or at the next press) and pays the money of every slice that
// reaches the blender: the truncation of a uniform draw from the slice's money range.
#include "game/core/dependency_behaviour.h"
#include "game/events/local_events.h"

class ComboManager : public ServiceDependencyBehaviour<ComboManager> {
    KESTREL_CLASS(ComboManager, ServiceDependencyBehaviour<ComboManager>)
public:
    static void Reflect(TypeBuilder<ComboManager>& t);

    [[nodiscard]] int GetCombo() const { return combo; }
    // The largest combo of this play-through (for the run report).
    [[nodiscard]] int GetMaxCombo() const { return m_maxCombo; }

    // Listener of FruitSliced: a slice by the player counts one more.
    static void OnFruitSliced(LocalEvents::FruitSliced& e);
    // Listener of SliceBlended: pays the slice's money through the currency service.
    static void OnSliceBlended(LocalEvents::SliceBlended& e);

    void onFrame() override;

    int maxUsableCombo = 20;       // the combo at which the combo label reaches full size
    float resetComboAfter = 2.f;   // seconds of game time without a counted slice

protected:
    int combo = 0;
    float timeSinceLastCombo = 0.f;  // game time of the last counted slice, seconds

private:
    int m_maxCombo = 0;
};
