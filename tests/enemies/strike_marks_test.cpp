// The ground marks of stage 1's timed hazards: each shows only in the last `lead` seconds before
// its hazard strikes, fills as the strike comes, and is gone while the strike is under way.
#include "stage1_fixture.h"

#include "effects/StrikeMark.h"
#include "enemies/Hazards.h"
#include "render/MeshRenderer.h"

namespace {

using StrikeMarkTest = Stage1Fixture;

TEST_F(StrikeMarkTest, EachMarkShowsOnlyBeforeItsStrikeAndFillsAsItComes) {
    // The lightning on timers, a periodic column and a spike timer.
    for (const char* hazard : {"/Hazards/Timer0", "/Hazards/Periodic1", "/Hazards/SpikeTimer0"}) {
        SCOPED_TRACE(hazard);
        eng::SceneObject* h = find(hazard);
        ASSERT_NE(h, nullptr);
        const effects::Foreseeable* timer = nullptr;
        for (size_t i = 0; i < h->componentCount() && !timer; ++i)
            timer = dynamic_cast<const effects::Foreseeable*>(h->componentAt(i));
        ASSERT_NE(timer, nullptr);
        StrikeMark* mark = find(std::string(hazard) + "/Mark")->getComponent<StrikeMark>();
        ASSERT_NE(mark, nullptr);
        auto* picture = mark->object()->getComponent<eng::MeshRenderer>();
        // Over two strikes, every step: the mark shows exactly while the strike is near.
        int shown = 0, struck = 0;
        float lastProgress = -1.0f;
        for (int i = 0; i < 400; ++i) {
            steps(1);
            const float t = timer->secondsToStrike();
            // The mark reads the timer in its frame hook; the hazard may move on after it.
            const bool near = t > 0.02f && t < mark->lead - 0.02f;
            if (near) {
                EXPECT_TRUE(mark->showing()) << "t " << t;
                EXPECT_TRUE(picture->enabled());
                EXPECT_NEAR(mark->progress(), 1.0f - t / mark->lead, 0.05f);
                if (lastProgress >= 0.0f) {
                    EXPECT_GE(mark->progress(), lastProgress - 0.05f);
                }
                lastProgress = mark->progress();
                ++shown;
            }
            if (t == 0.0f) {
                EXPECT_FALSE(mark->showing()) << "the mark stays while the strike is under way";
                ++struck;
                lastProgress = -1.0f;
            }
            if (t > mark->lead + 0.02f) {
                EXPECT_FALSE(picture->enabled()) << "shown too early: t " << t;
            }
        }
        EXPECT_GT(shown, 40) << "the mark never showed for its lead";
        EXPECT_GT(struck, 0) << "no strike in the run";
    }
}

}  // namespace
