#pragma once
// The canvas fixture on a runtime with the game's types: a runtime (world, widgets and the other
// modules), and helpers to build a small canvas in code or load the first scene, press, drag and
// release in canvas units (support/CanvasFixture.h).
#include "CanvasFixture.h"
#include "register_game.h"

struct UiFixture : CanvasFixture {
    UiFixture() : CanvasFixture(&registerGameTypes) {}
};
