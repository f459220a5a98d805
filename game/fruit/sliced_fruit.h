#pragma once
// SlicedFruit: one cut piece of a fruit, on its way to the blender.
#include "framework/core/engine.h"

class SlicedFruit : public GameComponent {
    KESTREL_CLASS(SlicedFruit, GameComponent)
public:
    static void Reflect(TypeBuilder<SlicedFruit>&) {}
};
