/*
 * Counts the player's slices in a row and pays for blended ones. The static listeners react to
 * events, while onFrame clears the running count when it grows stale or the pointer goes down.
 * Payment does not depend on the combo, and m_maxCombo keeps its value through each reset.
 */
#include "game/blender/combo_manager.h"

#include <algorithm>

#include "framework/utilities/vector_extensions.h"
#include "game/economy/currency_manager.h"
#include "game/events/eventer.h"
#include "platform/input/input_system.h"

void ComboManager::Reflect(TypeBuilder<ComboManager>& t) {
    t.field("maxUsableCombo", &ComboManager::maxUsableCombo);
    t.field("resetComboAfter", &ComboManager::resetComboAfter);
    t.method("OnFruitSliced", &ComboManager::OnFruitSliced).methodMarker<OnLocalEventAttribute>();
    t.method("OnSliceBlended", &ComboManager::OnSliceBlended).methodMarker<OnLocalEventAttribute>();
}

void ComboManager::OnFruitSliced(LocalEvents::FruitSliced& e) {
    if (!e.isPlayer) return;
    ComboManager* self = Acquire();
    if (!self) return;
    ++self->combo;
    self->m_maxCombo = std::max(self->m_maxCombo, self->combo);
    self->timeSinceLastCombo = static_cast<float>(self->world().clock().time());
}

void ComboManager::OnSliceBlended(LocalEvents::SliceBlended& e) {
    const SlicedFruit* slice = e.slicedFruit.get();
    CurrencyManager* currency = CurrencyManager::Instance();
    if (!slice || !currency) return;
    currency->AddMoney(VectorExtensions::GetRandomElementInt(slice->monetaryValuePerSliceMinMax));
}

void ComboManager::onFrame() {
    World& world = this->world();
    const auto* input = world.FindSystem<platform::InputSystem>();
    const bool pressed = input && input->PointerDown();
    // timeSinceLastCombo holds a moment, not a duration: with a slice at 10 seconds and a limit of
    // 2, the count clears once the clock passes 12.
    if (static_cast<float>(world.clock().time()) - timeSinceLastCombo > resetComboAfter || pressed) combo = 0;
}
