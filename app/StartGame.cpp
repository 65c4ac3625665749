#include "StartGame.h"

#include "core/World.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"

bool startGame(eng::Runtime& runtime, const std::string& scene, std::string* error) {
    eng::SceneManager& scenes = runtime.scenes();
    const std::string first = scenes.firstScene();
    if (scene.empty() || scene == first) return runtime.start(first, error);
    if (!scenes.hasScene(scene)) return runtime.start(scene, error);  // refused, in the scene manager's words
    if (!runtime.start(first, error)) return false;
    runtime.world().frame(0.0f);  // the first scene's objects start: the game state reads the store
    return scenes.loadScene(scene, error);
}
