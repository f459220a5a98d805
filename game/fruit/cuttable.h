#pragma once
// Cuttable: a fruit that the shuriken can slice.
#include "framework/core/engine.h"

class Cuttable : public GameComponent {
    KESTREL_CLASS(Cuttable, GameComponent)
public:
    static void Reflect(TypeBuilder<Cuttable>&) {}
};
