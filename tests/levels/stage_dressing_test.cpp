// The stages' dressing (the props under each stage's "Dressing" root, built by tools/stageart):
// every prop is found and imported whole, and none of it takes part in play, so the colliders,
// gates and bounds the game and its automatic player rely on are the stage's own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "model/Model.h"
#include "physics/Physics.h"

namespace {

void eachBelow(eng::SceneObject& o, const std::function<void(eng::SceneObject&)>& f) {
    f(o);
    for (size_t i = 0; i < o.childCount(); ++i)
        if (eng::SceneObject* c = o.child(i)) eachBelow(*c, f);
}

TEST(StageDressing, EveryPropLoadsWholeAndNoneOfItCollides) {
    for (const char* stage : {"Main", "Stage1", "Stage2"}) {
        eng::timeState() = eng::TimeState{};
        auto capture = std::make_shared<eng::CaptureSink>();
        eng::log().addSink(capture);
        {
            eng::Runtime session(GAME_ASSET_DIR, &registerGameTypes);
            std::string error;
            ASSERT_TRUE(session.start(stage, &error)) << stage << ": " << error;
            for (int i = 0; i < 3; ++i) session.world().frame(0.02f);
            eng::SceneObject* dressing = session.world().findByPath("/Dressing");
            ASSERT_NE(dressing, nullptr) << stage;
            int props = 0;
            eachBelow(*dressing, [&](eng::SceneObject& o) {
                EXPECT_EQ(o.getComponent<eng::Collider>(), nullptr) << stage << ": " << o.path();
                EXPECT_EQ(o.getComponent<eng::Body>(), nullptr) << stage << ": " << o.path();
                if (auto* source = o.getComponent<eng::ModelSource>()) {
                    ++props;
                    EXPECT_NE(source->instance(), nullptr) << stage << ": " << o.path() << " made no model";
                }
            });
            EXPECT_GT(props, 0) << stage;
        }
        eng::log().removeSink(capture);
        for (const std::string& line : capture->lines())
            EXPECT_EQ(line.find("Model/Stage/"), std::string::npos) << stage << ": " << line;
    }
}

}  // namespace
