/*
 * Scrolls a column of colours along the pipe and lets callers paint into it. A task started in
 * onStarted waits for play to begin, then advances currentOffset each frame; AppendColor derives a
 * row from that offset, paints it and schedules its return to the default colour. Both work on one
 * texture, created at start, so a colour appended earlier is dropped.
 */
#include "game/juice/pipe_controller.h"

#include <cmath>

#include "framework/core/log.h"
#include "game/extensions.h"
#include "game/flow/game_manager.h"
#include "platform/input/input_system.h"

void PipeController::Reflect(TypeBuilder<PipeController>& t) {
    t.field("uniRend", &PipeController::uniRend);
    t.field("fillSegments", &PipeController::fillSegments);
    t.field("offsetPerSecond", &PipeController::offsetPerSecond);
    t.field("defaultColor", &PipeController::defaultColor);
}

void PipeController::onValuesEdited() {
    // The row count sizes the texture and divides the offset, so it must not be zero.
    if (fillSegments < 1) {
        LogError("PipeController: fillSegments must be at least 1, not " + std::to_string(fillSegments) +
                     "; the pipe has one row",
                 &sceneObject());
        fillSegments = 1;
    }
}

void PipeController::onStarted() {
    fillMap = std::make_shared<platform::Texture2D>(1, fillSegments, platform::FilterMode::Point,
                                                    platform::WrapMode::Clamp);
    fillMap->name = sceneObject().name() + " pipe colours";
    fillMap->Fill(defaultColor);
    fillMap->Upload();
    if (uniRend)
        uniRend->TrySetPropertyValue<platform::TextureRef>("_PipeColors", fillMap, -1, true);
    else
        LogError("PipeController: uniRend is not set; the pipe shows no colours", &sceneObject());
    StartTask(Scroll());
}

FrameTask PipeController::Scroll() {
    // The state is tested only until play first begins; after that the loop runs on in whatever
    // state the game is.
    co_await platform::WaitUntilTrue{[this] {
        const GameManager* gm = gameManager.get();
        return gm && gm->CurrentGameState() == GameState::InGame;
    }};
    for (;;) {
        // The offset is kept in rows: 0.5 heights per second times 20 rows moves it 10 rows per
        // second.
        currentOffset += offsetPerSecond * static_cast<float>(fillSegments) * world().clock().deltaTime();
        if (UnifiedRenderer* r = uniRend.get()) r->TrySetPropertyValue<float>("_Offset", currentOffset01(), -1, true);
        co_await platform::NextFrame{};
    }
}

void PipeController::onFrame() {
    const auto* input = world().FindSystem<platform::InputSystem>();
    if (input && input->KeyDown(platform::Key::C)) AppendColor(Color(0.f, 1.f, 1.f, 1.f), {});
}

void PipeController::AppendColor(Color color, std::function<void()> onComplete) {
    if (!fillMap) return;  // not started yet
    // The offset grows without bound, so it is wrapped here: 33.4 rows of 20 leaves 13.4, which is
    // row 13.
    const int row = static_cast<int>(std::floor(std::fmod(currentOffset, static_cast<float>(fillSegments))));
    // A new colour is taken at row 0 only; the other rows repeat the colour last taken there.
    if (row == 0) lastColor = color;
    fillMap->SetPixel(0, row, lastColor);
    fillMap->Upload();
    Extensions::WaitForSeconds(
        *this,
        [self = Ref<PipeController>(this), row, done = std::move(onComplete)] {
            PipeController* pipe = self.get();
            if (!pipe || !pipe->fillMap) return;
            pipe->fillMap->SetPixel(0, row, pipe->defaultColor);
            pipe->fillMap->Upload();
            if (done) done();
        },
        1.f / offsetPerSecond);
}
