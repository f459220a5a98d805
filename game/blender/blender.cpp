#include "game/blender/blender.h"

void Blender::Reflect(TypeBuilder<Blender>& t) {
    t.field("dripPfxPosTran", &Blender::dripPfxPosTran);
    t.field("blenderPropeller", &Blender::blenderPropeller);
    t.field("shakeStrengthMinMax", &Blender::shakeStrengthMinMax);
    t.field("shakeDurMinMax", &Blender::shakeDurMinMax);
    t.field("shakeVibratoMinMax", &Blender::shakeVibratoMinMax);
    t.field("confettiShowObj", &Blender::confettiShowObj);
    t.field("sliceSound", &Blender::sliceSound);
    t.field("winSound", &Blender::winSound);
}
