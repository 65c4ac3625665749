#include "GameSession.h"

#include "adnet/SimulatedAdNetwork.h"
#include "console/Console.h"
#include "core/Log.h"
#include "input/InputFrame.h"
#include "physics/Physics.h"
#include "register_game.h"
#include "widgets/UiModule.h"
#include "widgetscript/UiCommands.h"
#include "render/RenderCommands.h"
#include "render/RenderScene.h"

GameSession::GameSession(const std::string& assetRoot) : assetRoot_(assetRoot) {
    registerGameTypes();
    world_ = std::make_unique<eng::World>();
    scenes_ = std::make_unique<eng::SceneManager>(*world_, assetRoot);
    // Frame modules, in the order they run their passes (each adds itself to the world).
    modules_.push_back(std::make_unique<eng::InputFrame>(*world_));
    auto* physics = new eng::PhysicsWorld(*world_);
    modules_.emplace_back(physics);
    modules_.push_back(std::make_unique<eng::UiModule>(*world_));  // pointer input for the widgets
    modules_.push_back(std::make_unique<eng::RenderScene>(*world_));  // cameras, lights, renderers
    {
        // The simulated ad network, set up from the same settings file the ad component reads.
        eng::ads::AdSettings ads;
        std::string adError;
        if (!eng::ads::loadAdSettings("settings/ads.json", ads, adError)) eng::log().error(adError);
        modules_.push_back(std::make_unique<eng::ads::SimulatedAdNetwork>(*world_, ads.network));
    }
    std::string error;
    if (!scenes_->loadSceneList(error)) error_ = error;
    // Bullets pass through each other and through the hazard volumes (lightning, spikes).
    const int bullets = world_->layers().indexOf("bullets");
    const int hazards = world_->layers().indexOf("hazards");
    if (bullets >= 0) {
        physics->setLayersTouch(bullets, bullets, false);
        if (hazards >= 0) physics->setLayersTouch(bullets, hazards, false);
    }
}

GameSession::~GameSession() {
    // Objects go first, while the modules they use are still there.
    while (world_->rootCount()) world_->destroyNow(world_->rootAt(world_->rootCount() - 1));
    modules_.clear();
    scenes_.reset();
    world_.reset();
}

bool GameSession::start(const std::string& name, std::string* error) {
    const std::string scene = name.empty() ? scenes_->firstScene() : name;
    return scenes_->loadScene(scene, error);
}

void GameSession::installConsole(eng::Console& console) {
    (void)console;  // each module adds its commands here
    eng::InputFrame::installConsole(console);
    eng::installUiCommands(console);
    eng::installRenderConsole(console);
}
