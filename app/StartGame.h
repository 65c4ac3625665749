#pragma once
// Starting the game on a scene: what the app does with `--scene NAME` (and with none).
//
// The first scene always comes up first: it holds what every stage relies on and keeps across
// loads (the game state with the store's records, the language, the advertisements, the UI
// root). A stage named directly then replaces it before any frame is shown, as a run begun from
// the stage select would: its clocks count from the stage's start and its results are saved.
// A name that is not in the scene list is refused before anything loads.
#include <string>

namespace eng {
class Runtime;
}

bool startGame(eng::Runtime& runtime, const std::string& scene, std::string* error);
