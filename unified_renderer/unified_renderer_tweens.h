#pragma once
// Tweens of UnifiedRenderer properties on the tween engine of the component's world. The
// getter reads the property (creating its record from the material when missing; zero on
// failure), the setter writes it (creating it when missing); the tween's target is the
// component, so killing the component's tweens stops it, and the tween is linked to it, so
// it ends silently (no callbacks) when the component or its object is destroyed, like the
// transform tweens. Other settings are the tween engine's defaults.
#include <string>

#include "platform/math/color.h"
#include "platform/tween/tween_engine.h"
#include "unified_renderer/unified_renderer.h"

[[nodiscard]] platform::TweenHandle DOColor(UnifiedRenderer* uniRend, const std::string& identifier,
                                            platform::Color endColor, float duration,
                                            int matIndex = -1);
[[nodiscard]] platform::TweenHandle DOFloat(UnifiedRenderer* uniRend, const std::string& identifier,
                                            float endValue, float duration, int matIndex = -1);
