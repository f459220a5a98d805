#pragma once
// The kinds of local event: each public class nested here is one event, named by its
// simple class name. A payload is made fresh for each raise and filled by the raiser.
#include "framework/core/engine.h"
#include "game/fruit/cuttable.h"
#include "game/fruit/sliced_fruit.h"

class LocalEvents {
    KESTREL_RECORD(LocalEvents)
public:
    // A fruit was sliced.
    class FruitSliced {
        KESTREL_RECORD(FruitSliced)
    public:
        static void Reflect(TypeBuilder<FruitSliced>& t) {
            t.field("isPlayer", &FruitSliced::isPlayer);
            t.field("slicedFruit", &FruitSliced::slicedFruit);
        }
        // The cutting body has a PlayerController on its object or an ancestor.
        bool isPlayer = false;
        Ref<Cuttable> slicedFruit;
    };
    // A sliced piece reached the blender.
    class SliceBlended {
        KESTREL_RECORD(SliceBlended)
    public:
        static void Reflect(TypeBuilder<SliceBlended>& t) { t.field("slicedFruit", &SliceBlended::slicedFruit); }
        Ref<SlicedFruit> slicedFruit;
    };

    static void Reflect(TypeBuilder<LocalEvents>& t) { t.nested<FruitSliced>().nested<SliceBlended>(); }
};
