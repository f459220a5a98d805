#pragma once
// Game helpers: delayed actions on scaled time, the short money label.
#include <functional>
#include <string>
#include <string_view>

#include "framework/core/engine.h"

class Extensions {
public:
    // Waits `seconds` of scaled game time, then runs `after` (if any).
    static FrameTask WaitForSecondEnum(float seconds, std::function<void()> after);
    // Starts WaitForSecondEnum(seconds, after) on `component`.
    static void WaitForSeconds(GameComponent& component, std::function<void()> after, float seconds);

    // The on-screen label of an amount: "<prepend><b>{shown}{suffix}</b><append>". With L the
    // number of characters of the amount in decimal (a minus sign included) and
    // i = floor((L > 4 ? L + 1 : L) / 4), shown is amount / 1000^i in single precision with
    // one decimal digit (half away from zero, the locale's decimal separator) and the suffix
    // is "", "k", "m" or "b" by i: 999 -> 999.0, 1250 -> 1.3k, 999999 -> 1000.0k,
    // 1000000000 -> 1000.0m.
    static std::string ToShorthandMoney(int amount, std::string_view append = {}, std::string_view prepend = {});
};
