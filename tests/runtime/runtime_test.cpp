// The runtime: the game's hook runs once however many runtimes are made, every module is there
// for the objects' destroy hooks, attached modules go before the frame modules, and a posted
// callback runs before the scene manager's input pass.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adnet/SimulatedAdNetwork.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "core/Time.h"
#include "input/InputFrame.h"
#include "physics/Physics.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "widgets/WidgetsModule.h"

using namespace eng;

namespace {

int g_hookCalls = 0;
void countingHook() { ++g_hookCalls; }

std::vector<std::string> g_seen;

// Records which modules its world still has when its object is destroyed.
class ModuleProbe : public Component {
public:
    void onDestroyed() override {
        World& w = world();
        g_seen.push_back(std::string("probe:") + (w.module<MainThreadQueue>() ? "q" : "-") +
                         (w.module<SceneManager>() ? "s" : "-") + (w.module<InputFrame>() ? "i" : "-") +
                         (w.module<PhysicsWorld>() ? "p" : "-") + (w.module<WidgetsModule>() ? "w" : "-") +
                         (w.module<adnet::SimulatedAdNetwork>() ? "a" : "-"));
    }
};

// An attached module that notes, when it goes, whether the frame modules are still there.
struct Attached : FrameModule {
    World& world;
    explicit Attached(World& w) : world(w) { world.addModule(this); }
    ~Attached() override {
        g_seen.push_back(std::string("attached:") + (world.module<WidgetsModule>() ? "w" : "-") +
                         (world.rootCount() == 0 ? "0" : "objects left"));
        world.removeModule(this);
    }
};

}  // namespace

TEST(RuntimeTest, HookOnceObjectsGoFirstWhileEveryModuleIsThereThenAttachedModules) {
    timeState() = TimeState{};
    g_seen.clear();
    for (int run = 0; run < 2; ++run) {
        Runtime rt("", &countingHook);
        EXPECT_TRUE(rt.ok());
        rt.attach(std::make_unique<Attached>(rt.world()));
        rt.world().createObject("Probe")->addComponent<ModuleProbe>();
        rt.world().frame(0.02f);
    }
    EXPECT_EQ(g_hookCalls, 1);  // once a process, however many runtimes (and repeats) there are
    EXPECT_EQ(g_seen, (std::vector<std::string>{"probe:qsipwa", "attached:w0", "probe:qsipwa", "attached:w0"}));
}

TEST(RuntimeTest, AnAssetFolderWithoutASceneListIsReportedAndEachRunReportsOnceOnlyLinesAgain) {
    timeState() = TimeState{};
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    {
        Runtime rt("no-such-folder-for-the-runtime-test");
        EXPECT_FALSE(rt.ok());
        EXPECT_NE(rt.error().find("scenes.json"), std::string::npos) << rt.error();
        log().once(LogLevel::Warning, "runtime-test: said once a run");
        log().once(LogLevel::Warning, "runtime-test: said once a run");
    }
    {
        Runtime rt("");
        log().once(LogLevel::Warning, "runtime-test: said once a run");
    }
    log().removeSink(capture);
    int n = 0;
    for (auto& l : capture->lines()) n += l == "runtime-test: said once a run";
    EXPECT_EQ(n, 2);
}
