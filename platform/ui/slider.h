#pragma once
// Slider: a value between minValue and maxValue shown by stretching a fill rect (and
// placing an optional handle rect) along the slider's direction. Values are clamped to
// the range (either order of min and max), rounded when `wholeNumbers`. Setting a value
// that differs from the current one invokes OnValueChanged.
#include <cstddef>  // callback_list.h uses std::max_align_t without including it

#include "platform/scene/callback_list.h"
#include "platform/scene/game_component.h"
#include "platform/ui/rect_layout.h"

namespace platform {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
inline void ReflectEnum(EnumBuilder<SliderDirection>& e) {
    e.name("SliderDirection")
        .value("LeftToRight", SliderDirection::LeftToRight)
        .value("RightToLeft", SliderDirection::RightToLeft)
        .value("BottomToTop", SliderDirection::BottomToTop)
        .value("TopToBottom", SliderDirection::TopToBottom);
}

class Slider : public GameComponent {
    KESTREL_CLASS(Slider, GameComponent)
public:
    static void Reflect(TypeBuilder<Slider>& t) {
        t.field("minValue", &Slider::m_min);
        t.field("maxValue", &Slider::m_max);
        t.field("wholeNumbers", &Slider::m_wholeNumbers);
        t.field("value", &Slider::m_value);
        t.field("direction", &Slider::m_direction);
        t.field("fillRect", &Slider::fillRect);
        t.field("handleRect", &Slider::handleRect);
        t.method("SetValue", &Slider::SetValue);
    }

    Ref<RectLayout> fillRect;    // stretched from the start to the value
    Ref<RectLayout> handleRect;  // anchored at the value; optional
    CallbackList<float> OnValueChanged;

    [[nodiscard]] float minValue() const { return m_min; }
    [[nodiscard]] float maxValue() const { return m_max; }
    // Changing the range re-clamps the value (notifying when it changes).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    [[nodiscard]] bool wholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool w);
    [[nodiscard]] SliderDirection direction() const { return m_direction; }
    void SetDirection(SliderDirection d);

    [[nodiscard]] float value() const { return m_value; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // Position of the value in the range, 0..1 (0 when min equals max).
    [[nodiscard]] float normalizedValue() const;
    void SetNormalizedValue(float t);

    void onEnabled() override { UpdateVisuals(); }
    void onValuesEdited() override;

private:
    [[nodiscard]] float ClampValue(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();

    float m_min = 0.f, m_max = 1.f;
    bool m_wholeNumbers = false;
    float m_value = 0.f;
    SliderDirection m_direction = SliderDirection::LeftToRight;
};

}  // namespace platform
