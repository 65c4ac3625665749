// The backpack: stacking, limits, full places, uses through places and quick slots.
#include "../player/stage_fixture.h"

namespace {

using PacketTest = StageFixture;

TEST_F(PacketTest, AddingStacksByNameFillsTheFirstFittingPlaceAndRefusesWhenFull) {
    packet& pk = Player::pk;
    EXPECT_TRUE(pk.Add("hua", 1, "lotus.png"));
    EXPECT_EQ(pk.pki, 0);
    EXPECT_TRUE(pk.Add("hua", 1, "lotus.png"));
    EXPECT_EQ(pk.at(0)->dangqian, 2);
    pk.at(0)->dangqian = 999;  // full stack: the next starts a new entry
    EXPECT_TRUE(pk.Add("hua", 1, "lotus.png"));
    EXPECT_EQ(pk.pki, 1);
    EXPECT_EQ(pk.at(1)->dangqian, 1);
    // An empty place before a matching stack is taken first.
    pk.DelWp(0);
    EXPECT_TRUE(pk.Add("hua", 1, "lotus.png"));
    EXPECT_EQ(pk.pki, 0);
    EXPECT_EQ(pk.at(1)->dangqian, 1);
    // 32 full places of other names: refused, nothing changes.
    for (int i = 0; i < 32; ++i) pk.Add("stone" + std::to_string(i), 1, "");
    const int used = pk.used();
    EXPECT_EQ(used, 32);
    EXPECT_FALSE(pk.Add("feather", 1, ""));
    EXPECT_FALSE(pk.aad);
    EXPECT_EQ(pk.used(), used);
}

TEST_F(PacketTest, UsingHealsUpToTheMaximumAndTheLastUseEmptiesPlaceAndSlot) {
    packet& pk = Player::pk;
    pk.Add("hua", 2, "lotus.png");
    player->pd.curBlood = 950;
    pk.Shiyong(0);
    EXPECT_EQ(player->pd.curBlood, 1000);  // not 1050
    EXPECT_EQ(pk.at(0)->dangqian, 1);
    pk.k1 = pk.k2 = 0;
    UIManger::M->sm->set(0, "lotus.png");
    UIManger::M->sm->set(1, "lotus.png");
    pk.Shiyong1(1);  // used up through slot 1: both icons off, only slot 1 forgets the place
    EXPECT_EQ(pk.at(0), nullptr);
    EXPECT_EQ(pk.k2, -1);
    EXPECT_EQ(pk.k1, 0);
    EXPECT_FALSE(UIManger::M->sm->k1->enabled());
    EXPECT_FALSE(UIManger::M->sm->k2->enabled());
    player->pd.curBlood = 500;
    pk.Shiyong1(0);  // points at an empty place: nothing
    pk.Shiyong1(2);  // no such slot
    pk.Shiyong(5);
    EXPECT_EQ(player->pd.curBlood, 500);
    // An item of a kind that cannot be used stays, and the panel is told -1.
    pk.Add("red", 1, "");
    pk.at(0)->wp = Descrip::enumWp::honghehua;
    pk.Shiyong(0);
    EXPECT_EQ(pk.temp, -1);
    EXPECT_EQ(pk.at(0)->dangqian, 1);
    EXPECT_EQ(player->pd.curBlood, 500);
}

}  // namespace
