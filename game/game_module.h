#pragma once
// Registers every module of the program in load order: platform, framework, material
// properties, haptics, tweening, then the game module. Idempotent.
void RegisterGameModules();
