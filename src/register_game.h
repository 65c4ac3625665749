#pragma once
/// Registers the engine's widget classes and every game class with reflection (once).
void registerGameTypes();
