#include "game/character/character_visuals.h"

void CharacterVisuals::Reflect(TypeBuilder<CharacterVisuals>&) {}
