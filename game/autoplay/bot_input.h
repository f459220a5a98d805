#pragma once
// BotInput: the input source of an --autoplay run. The bot queues its pointer events on it
// as on any ScriptedInput (Press / Move / Release for the next frames); in a window it also
// polls the live source for keys and the window's close, and drops the live pointer, so
// the bot alone owns the finger. It never runs out: the bot keeps queueing.
#include <memory>
#include <vector>

#include "platform/input/scripted_input.h"

class BotInput : public platform::ScriptedInput {
public:
    // `live` may be null (headless).
    explicit BotInput(std::unique_ptr<platform::InputSource> live = nullptr)
        : m_live(std::move(live)) {}

    void Poll(std::int64_t frame, std::vector<platform::InputEvent>& out) override;
    void SetScreenSize(glm::ivec2 size) override {
        if (m_live) m_live->SetScreenSize(size);
    }
    [[nodiscard]] bool finished() const override { return false; }
    [[nodiscard]] platform::InputSource* wrappedSource() const override { return m_live.get(); }

private:
    std::unique_ptr<platform::InputSource> m_live;
    std::vector<platform::InputEvent> m_liveEvents;  // reused every frame
};
