#pragma once
// Registers the UI widget classes (module "Platform.UI").
namespace platform {
void RegisterUiModule();
}
