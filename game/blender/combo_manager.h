#pragma once
// ComboManager: counts the player's consecutive slices (reset after resetComboAfter seconds
// of game time without one, or at the next press) and pays the money of every slice that
// reaches the blender.
#include "game/core/dependency_behaviour.h"

class ComboManager : public ServiceDependencyBehaviour<ComboManager> {
    KESTREL_CLASS(ComboManager, ServiceDependencyBehaviour<ComboManager>)
public:
    static void Reflect(TypeBuilder<ComboManager>& t);

    [[nodiscard]] int GetCombo() const { return combo; }

    int maxUsableCombo = 20;       // the combo at which the combo label reaches full size
    float resetComboAfter = 2.f;   // seconds of game time without a counted slice

protected:
    int combo = 0;
    float timeSinceLastCombo = 0.f;  // game time of the last counted slice
};
