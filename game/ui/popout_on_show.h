#pragma once
// PopoutOnShow: each time its object becomes active it grows from nothing to its size with
// a slight overshoot, on real time (the game's time scale does not slow it). A pop-out cut
// short by a deactivation ends at the full size first, so it never shrinks the panel.
#include "framework/core/engine.h"

class PopoutOnShow : public GameComponent {
    KESTREL_CLASS(PopoutOnShow, GameComponent)
public:
    static void Reflect(TypeBuilder<PopoutOnShow>& t) {
        t.field("popoutSpeed", &PopoutOnShow::popoutSpeed);
    }

    // Duration of the pop-out, seconds.
    float popoutSpeed = 0.3f;

    void onEnabled() override;
};
