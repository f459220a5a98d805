/*
 * Registers the UI component types as one module that depends on Platform.Core; the name check
 * makes the call do nothing once that module is defined.
 */
#include "platform/ui/ui_module.h"

#include "platform/reflect/module.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/shadow.h"
#include "platform/ui/slider.h"

namespace platform {

void RegisterUiModule() {
    if (ModuleRegistry::IsDefined("Platform.UI")) return;
    ModuleRegistry::Define("Platform.UI", {"Platform.Core"})
        .Add<Canvas, RectLayout, Graphic, Image, Label, Shadow, Slider, Button>();
}

}  // namespace platform
