#include "platform/time/frame_clock.h"

#include <algorithm>

namespace platform {

void FrameClock::BeginFrame(double realDelta) {
    ++m_frameCount;
    if (realDelta < 0) realDelta = 0;
    m_unscaledDelta = static_cast<float>(realDelta);
    const double clamped = std::min<double>(realDelta, m_maxDelta);
    m_delta = static_cast<float>(clamped * m_timeScale);
    m_time += m_delta;
    m_unscaledTime += realDelta;
    m_accumulator += m_delta;
    m_stepsThisFrame = 0;
}

bool FrameClock::TakeFixedStep() {
    // A small tolerance keeps 1/60 s frames from drifting to 0 or 2 steps by rounding.
    const double step = m_fixedDelta;
    if (m_accumulator + 1e-7 < step) return false;
    if (m_stepsThisFrame >= m_maxSteps) {
        m_accumulator = std::min(m_accumulator, step);  // drop the backlog
        return false;
    }
    m_accumulator -= step;
    if (m_accumulator < 0) m_accumulator = 0;
    m_fixedTime += step;
    ++m_stepsThisFrame;
    return true;
}

}  // namespace platform
