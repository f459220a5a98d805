/*
 * Builds tweens whose getter and setter go through UnifiedRenderer's TryGet and TrySet templates,
 * so a successful write also rebuilds and assigns the blocks of all material slots.
 */
#include "unified_renderer/unified_renderer_tweens.h"

#include "platform/tween/tween_system.h"

namespace {
template <class T>
platform::TweenHandle PropertyTween(UnifiedRenderer* uniRend, const std::string& identifier, T end,
                                    float duration, int matIndex) {
    // Both lambdas outlive this call, so they look the component up through a Ref each time; once
    // it is gone, the getter yields zero and the setter does nothing.
    platform::Ref<UnifiedRenderer> target(uniRend);
    return platform::Tweens(uniRend->world())
        .To(
            [target, identifier, matIndex]() -> T {
                UnifiedRenderer* r = target.get();
                T v{};
                if (r && !r->TryGetPropertyValue<T>(identifier, v, matIndex, true)) v = T{};
                return v;
            },
            [target, identifier, matIndex](const T& v) {
                if (UnifiedRenderer* r = target.get())
                    r->TrySetPropertyValue<T>(identifier, v, matIndex, true);
            },
            end, duration)
        .SetTarget(uniRend)
        .SetLink(uniRend);
}
}  // namespace

platform::TweenHandle DOColor(UnifiedRenderer* uniRend, const std::string& identifier,
                              platform::Color endColor, float duration, int matIndex) {
    return PropertyTween<platform::Color>(uniRend, identifier, endColor, duration, matIndex);
}

platform::TweenHandle DOFloat(UnifiedRenderer* uniRend, const std::string& identifier,
                              float endValue, float duration, int matIndex) {
    // A record of another kind, say int, makes the getter answer 0 with a warning.
    return PropertyTween<float>(uniRend, identifier, endValue, duration, matIndex);
}
