#pragma once
// Registers every module of the program in load order: platform, framework, material
// properties, haptics, tweening, then the game module. Idempotent.
#include <string>
#include <vector>

void RegisterGameModules();
// The same, with extra modules appended to the game module's dependencies (tests).
void RegisterGameModules(const std::vector<std::string>& extraDependencies);
