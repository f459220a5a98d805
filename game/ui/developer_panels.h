#pragma once
// Whether the developer panels (control panel, level selector, frame-rate display) stay in
// the interface. They remove themselves when they start unless the game runs with --dev.
class DeveloperPanels {
public:
    DeveloperPanels() = delete;
    [[nodiscard]] static bool Kept() { return s_kept; }
    static void SetKept(bool kept) { s_kept = kept; }

private:
    inline static bool s_kept = false;
};
