#include "game/blender/combo_manager.h"

void ComboManager::Reflect(TypeBuilder<ComboManager>& t) {
    t.field("maxUsableCombo", &ComboManager::maxUsableCombo);
    t.field("resetComboAfter", &ComboManager::resetComboAfter);
}
