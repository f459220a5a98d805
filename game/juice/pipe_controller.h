#pragma once
// PipeController: the pipe from the blender. Once play has started its colour column
// scrolls along the pipe without end; a colour put into it is painted into the row the
// scroll position points at and, one scroll cycle later, painted back to `defaultColor`.
// Shader properties: "_PipeColors" (the column) and "_Offset" (scroll position in texture
// heights, growing without bound), through the pipe's UnifiedRenderer. Key C appends cyan
// (a developer key).
#include <functional>
#include <memory>

#include "game/core/dependency_behaviour.h"
#include "platform/render/texture.h"
#include "unified_renderer/unified_renderer.h"

class PipeController : public DependencyBehaviour {
    KESTREL_CLASS(PipeController, DependencyBehaviour)
public:
    static void Reflect(TypeBuilder<PipeController>& t);

    // Paints `color` into the row under the scroll position (see the class comment);
    // `onComplete` (may be empty) runs when the row has turned back.
    void AppendColor(Color color, std::function<void()> onComplete);
    // currentOffset / fillSegments: the scroll position in texture heights.
    [[nodiscard]] float currentOffset01() const { return currentOffset / static_cast<float>(fillSegments); }

    void onStarted() override;
    void onFrame() override;
    void onValuesEdited() override;

    Ref<UnifiedRenderer> uniRend;
    int fillSegments = 20;               // rows of the colour column
    float offsetPerSecond = 0.5f;        // texture heights per second
    Color defaultColor{0.f, 0.f, 0.f, 1.f};
    float currentOffset = 0.f;           // rows; grows without bound
    std::shared_ptr<platform::Texture2D> fillMap;
    Color lastColor{0.f, 0.f, 0.f, 0.f};

private:
    FrameTask Scroll();
};
