/*
 * Holds a clamped value and shows it through the anchors of the fill and handle rects. The setters
 * for value, range and rounding go through Set, which clamps, stores, redraws and then notifies.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace platform {

float Slider::ClampValue(float v) const {
    // NaN would pass through the clamp and, being unequal to itself, count as a change every time.
    if (std::isnan(v)) v = m_min;
    v = std::clamp(v, std::min(m_min, m_max), std::max(m_min, m_max));
    if (m_wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    const float c = ClampValue(v);
    const bool changed = c != m_value;
    m_value = c;
    // Runs even for an unchanged value, since a new range alone moves its position.
    UpdateVisuals();
    if (changed && notify) OnValueChanged.Invoke(m_value);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}
void Slider::SetMinValue(float v) {
    m_min = v;
    Set(m_value, true);
}
void Slider::SetMaxValue(float v) {
    m_max = v;
    Set(m_value, true);
}
void Slider::SetWholeNumbers(bool w) {
    m_wholeNumbers = w;
    Set(m_value, true);
}
void Slider::SetDirection(SliderDirection d) {
    m_direction = d;
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (m_max == m_min) return 0.f;
    // A reversed range works as well: min 10, max 0 and value 4 give -6 / -10 = 0.6.
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(m_min + (m_max - m_min) * std::clamp(t, 0.f, 1.f));
}

void Slider::onValuesEdited() {
    // Edits can write the fields directly, so the value is clamped again here, without notifying.
    m_value = ClampValue(m_value);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    const bool reverse =
        m_direction == SliderDirection::RightToLeft || m_direction == SliderDirection::TopToBottom;
    const int axis =
        (m_direction == SliderDirection::LeftToRight || m_direction == SliderDirection::RightToLeft)
            ? 0
            : 1;
    if (RectLayout* fill = fillRect.get()) {
        glm::vec2 mn(0.f), mx(1.f);
        if (reverse)
            mn[axis] = 1.f - t;
        else
            mx[axis] = t;
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (RectLayout* handle = handleRect.get()) {
        glm::vec2 mn(0.f), mx(1.f);
        // Equal anchors leave the handle's size along this axis to its sizeDelta.
        mn[axis] = mx[axis] = reverse ? 1.f - t : t;
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

}  // namespace platform
