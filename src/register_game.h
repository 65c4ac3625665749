#pragma once
/// Registers every game class with reflection (once); the hook handed to eng::Runtime, which
/// registers the engine's types first.
void registerGameTypes();
