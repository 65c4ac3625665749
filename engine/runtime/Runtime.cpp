#include "runtime/Runtime.h"

#include <algorithm>
#include <mutex>

#include "adnet/SimulatedAdNetwork.h"
#include "animation/Animation.h"
#include "audio/Audio.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "input/InputFrame.h"
#include "model/Model.h"
#include "particles/Particles.h"
#include "physics/Physics.h"
#include "render/FrameCapture.h"
#include "render/RenderCommands.h"
#include "render/RenderScene.h"
#include "scene/SceneManager.h"
#include "store/Store.h"
#include "widgets/Text.h"
#include "widgets/UiModule.h"
#include "widgetscript/UiCommands.h"

namespace eng {

void Runtime::registerTypes(void (*registerGame)()) {
    static std::once_flag engineTypes;
    std::call_once(engineTypes, [] {
        registerUiTypes();
        registerPhysicsTypes();
        registerRenderTypes();
        registerAnimationTypes();
        registerModelTypes();
        registerParticleTypes();
        ads::registerAdTypes();
        registerAudioTypes();
    });
    if (!registerGame) return;
    // Reflection is process-wide: each hook runs once however many runtimes are made.
    static std::mutex mutex;
    static std::vector<void (*)()> done;
    std::lock_guard lock(mutex);
    for (auto* d : done)
        if (d == registerGame) return;
    done.push_back(registerGame);
    registerGame();
}

Runtime::Runtime(std::string assetRoot, void (*registerGame)()) : assetRoot_(std::move(assetRoot)) {
    registerTypes(registerGame);
    // A new run reports its once-only lines again.
    log().forgetOnce();
    world_ = std::make_unique<World>();
    // Frame modules, in the order they run their passes (each adds itself to the world).
    mainThread_ = std::make_unique<MainThreadQueue>(*world_);
    scenes_ = std::make_unique<SceneManager>(*world_, assetRoot_);
    input_ = std::make_unique<InputFrame>(*world_);
    physics_ = std::make_unique<PhysicsWorld>(*world_);
    widgets_ = std::make_unique<UiModule>(*world_);
    renderScene_ = std::make_unique<RenderScene>(*world_);
    // The simulated ad network, set up from the same settings file the game's ad component reads
    // (a world built in code, with no asset folder, takes the defaults).
    ads::AdSettings adSettings;
    if (!assetRoot_.empty()) {
        std::string adError;
        if (!ads::loadAdSettings("settings/ads.json", adSettings, adError)) log().error(adError);
    }
    adNetwork_ = std::make_unique<ads::SimulatedAdNetwork>(*world_, adSettings.network);
    // Sound, with no output until the app opens one (headless runs never ask for a device).
    audio_ = std::make_unique<AudioSystem>(*world_);
    if (!assetRoot_.empty()) {
        std::string error;
        if (!scenes_->loadSceneList(error)) error_ = error;
        // Layers that touch only some others: the rest of each one's row and column is cleared.
        for (const SceneManager::LayerTouch& t : scenes_->layerTouches())
            for (int other = 0; other < 32; ++other)
                physics_->setLayersTouch(t.layer, other,
                                         std::find(t.touches.begin(), t.touches.end(), other) != t.touches.end());
    }
}

Runtime::~Runtime() {
    // Objects go first, while every module they use is still there; then the modules, last
    // made first; the world last.
    destroyObjects();
    while (!attached_.empty()) attached_.pop_back();
    useStore(nullptr);
    audio_.reset();
    adNetwork_.reset();
    renderScene_.reset();
    widgets_.reset();
    physics_.reset();
    input_.reset();
    scenes_.reset();
    mainThread_.reset();
    world_.reset();
}

void Runtime::destroyObjects() {
    while (world_->rootCount()) world_->destroyNow(world_->rootAt(world_->rootCount() - 1));
}

bool Runtime::start(const std::string& name, std::string* error) {
    const std::string scene = name.empty() ? scenes_->firstScene() : name;
    return scenes_->loadScene(scene, error);
}

void Runtime::useStore(Store* store) {
    if (store_ == store) return;
    if (store_) world_->removeModule(store_);
    store_ = store;
    if (store_) world_->addModule(store_);
}

void Runtime::installConsole(Console& console) {
    installStoreConsole(console);
    installSceneConsole(console);
    installInputConsole(console);
    installWidgetConsole(console);
    installRenderConsole(console);
    installAudioConsole(console);
}

}  // namespace eng
