#pragma once
// The framework's three logging operations: a message (anything printable) and an optional
// context object, passed to the platform log at information, warning and error level.
#include <sstream>
#include <string>
#include <string_view>

#include "framework/core/engine.h"

namespace kestrel_detail {
template <class M>
std::string ToText(const M& message) {
    if constexpr (std::is_convertible_v<const M&, std::string_view>) {
        return std::string(std::string_view(message));
    } else {
        std::ostringstream ss;
        ss << message;
        return ss.str();
    }
}
}  // namespace kestrel_detail

template <class M>
void Log(const M& message, const Object* context = nullptr) {
    platform::LogInfo(kestrel_detail::ToText(message), context);
}
template <class M>
void LogWarning(const M& message, const Object* context = nullptr) {
    platform::LogWarn(kestrel_detail::ToText(message), context);
}
template <class M>
void LogError(const M& message, const Object* context = nullptr) {
    platform::LogErr(kestrel_detail::ToText(message), context);
}
