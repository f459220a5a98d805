#pragma once
// Registers the material-property module and its tweening module. Idempotent.
void RegisterUnifiedRendererModules();
