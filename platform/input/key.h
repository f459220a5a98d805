#pragma once
// Keyboard keys the input module reports, named as replay files and code spell them
// ("space", "r", "escape", "f1", ...). Independent of SDL so replays do not depend on it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// X-list of every key: enum name, text name.
// clang-format off
#define SC_INPUT_KEYS(X)                                                                      \
    X(A, "a") X(B, "b") X(C, "c") X(D, "d") X(E, "e") X(F, "f") X(G, "g") X(H, "h") X(I, "i") \
    X(J, "j") X(K, "k") X(L, "l") X(M, "m") X(N, "n") X(O, "o") X(P, "p") X(Q, "q") X(R, "r") \
    X(S, "s") X(T, "t") X(U, "u") X(V, "v") X(W, "w") X(X, "x") X(Y, "y") X(Z, "z")           \
    X(Num0, "0") X(Num1, "1") X(Num2, "2") X(Num3, "3") X(Num4, "4") X(Num5, "5")             \
    X(Num6, "6") X(Num7, "7") X(Num8, "8") X(Num9, "9")                                       \
    X(Space, "space") X(Return, "return") X(Escape, "escape") X(Backspace, "backspace")       \
    X(Tab, "tab") X(Left, "left") X(Right, "right") X(Up, "up") X(Down, "down")               \
    X(F1, "f1") X(F2, "f2") X(F3, "f3") X(F4, "f4") X(F5, "f5") X(F6, "f6") X(F7, "f7")       \
    X(F8, "f8") X(F9, "f9") X(F10, "f10") X(F11, "f11") X(F12, "f12")
// clang-format on

enum class Key : std::uint8_t {
#define SC_KEY_ENUM(e, n) e,
    SC_INPUT_KEYS(SC_KEY_ENUM)
#undef SC_KEY_ENUM
};

#define SC_KEY_COUNT(e, n) +1
inline constexpr int kKeyCount = 0 SC_INPUT_KEYS(SC_KEY_COUNT);
#undef SC_KEY_COUNT

// The key's text name, e.g. "space".
[[nodiscard]] std::string_view KeyName(Key key);
// The key of a text name, case-insensitive ("Space" and "space"); "enter" means return,
// "esc" escape. Empty for an unknown name.
[[nodiscard]] std::optional<Key> KeyFromName(std::string_view name);

}  // namespace platform
