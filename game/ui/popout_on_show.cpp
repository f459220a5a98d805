/*
 * On each enable, finishes any running tween before reading the scale as its target, since a
 * half-grown scale would otherwise become the full size.
 */
#include "game/ui/popout_on_show.h"

#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_system.h"

void PopoutOnShow::onEnabled() {
    platform::TweenEngine& tweens = platform::Tweens(world());
    Transform& t = transform();
    tweens.Complete(&t, false);
    const glm::vec3 target = t.localScale();
    t.SetLocalScale(glm::vec3(0.f));
    platform::DOScale(tweens, t, target, popoutSpeed)
        .SetEase(platform::Ease::OutBack, 1.5f)
        .SetUpdate(true);
}
