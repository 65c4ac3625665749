// The backpack: stacking, limits, full places, uses through places and quick slots.
#include "../player/stage_fixture.h"

#include "inventory/ItemPanels.h"
#include "ui/StagePanels.h"
#include "widgets/Text.h"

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

namespace {

// One lotus at a time, a stack grows to 999 and not past it: the 999th stays in place 0 (and the
// bag's cell shows 999), the 1000th starts place 1. Larger amounts stop short of the limit too.
TEST_F(PacketTest, AStackGrowsToNineHundredNinetyNineAndNotPastIt) {
    packet& pk = Player::pk;
    for (int i = 1; i <= 999; ++i) {
        ASSERT_TRUE(pk.Add("hua", 1, "lotus.png"));
        ASSERT_EQ(pk.pki, 0) << i;
    }
    EXPECT_EQ(pk.at(0)->dangqian, 999);
    EXPECT_EQ(pk.at(0)->shangxian, 999);
    EXPECT_EQ(pk.used(), 1);
    auto* bag = UIManger::M->UIzb->getComponent<UIzhuangnbei>();
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->Gz[0]->t->text, "999");
    ASSERT_TRUE(pk.Add("hua", 1, "lotus.png"));
    EXPECT_EQ(pk.pki, 1);
    EXPECT_EQ(pk.at(0)->dangqian, 999);
    EXPECT_EQ(pk.at(1)->dangqian, 1);
    EXPECT_EQ(bag->Gz[1]->t->text, "1");

    struct Case {
        int have, add;
        bool stacks;
    } cases[] = {{998, 1, true}, {997, 2, true}, {998, 2, false}, {0, 999, true}, {1, 999, false}, {500, 499, true},
                 {500, 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.have << " + " << c.add);
        pk = packet();
        ASSERT_TRUE(pk.Add("hua", 1, "lotus.png"));
        pk.at(0)->dangqian = c.have;
        ASSERT_TRUE(pk.Add("hua", c.add, "lotus.png"));
        EXPECT_EQ(pk.pki, c.stacks ? 0 : 1);
        EXPECT_EQ(pk.at(0)->dangqian, c.stacks ? c.have + c.add : c.have);
        EXPECT_LE(pk.at(0)->dangqian, 999);
    }
}

// Add(wpp), which nothing in the game calls: an empty place takes the entry whole; a matching
// one takes its amount while the added entry's own limit allows, and counts kun down; kun at 0
// refuses; no place fitting refuses; names match exactly. No bag cell is redrawn.
TEST_F(PacketTest, AddingAReadyMadeEntryStacksWithinItsOwnLimitAndCountsKunDown) {
    auto entry = [](const char* name, int n, int limit = 999) {
        wpp w(name, n, "lotus.png");
        w.shangxian = limit;
        return w;
    };
    auto* bag = UIManger::M->UIzb->getComponent<UIzhuangnbei>();
    packet& pk = Player::pk;

    ASSERT_TRUE(pk.Add(entry("hua", 5)));
    ASSERT_NE(pk.at(0), nullptr);
    EXPECT_EQ(pk.at(0)->dangqian, 5);
    EXPECT_EQ(pk.kun, 32);  // filling an empty place leaves kun
    EXPECT_FALSE(bag->Gz[0]->object()->activeSelf());
    ASSERT_TRUE(pk.Add(entry("hua", 7)));
    EXPECT_EQ(pk.at(0)->dangqian, 12);
    EXPECT_EQ(pk.kun, 31);
    EXPECT_EQ(pk.used(), 1);
    ASSERT_TRUE(pk.Add(entry("Hua", 1)));  // another name: a place of its own
    EXPECT_EQ(pk.at(1)->wname, "Hua");
    EXPECT_EQ(pk.kun, 31);

    struct Case {
        const char* what;
        int have, add, limit;
        bool stacks;
    } cases[] = {
        {"up to the limit", 990, 9, 999, true},
        {"one past it", 990, 10, 999, false},
        {"the added entry's higher limit", 990, 10, 2000, true},
        {"the added entry's lower limit", 10, 10, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pk = packet();
        ASSERT_TRUE(pk.Add(entry("hua", c.have)));
        ASSERT_TRUE(pk.Add(entry("hua", c.add, c.limit)));
        EXPECT_EQ(pk.at(0)->dangqian, c.stacks ? c.have + c.add : c.have);
        EXPECT_EQ(pk.kun, c.stacks ? 31 : 32);
        EXPECT_EQ(pk.used(), c.stacks ? 1 : 2);
    }

    // kun at 0 refuses even with room; with every place taken by other names, refused too.
    pk = packet();
    pk.kun = 0;
    EXPECT_FALSE(pk.Add(entry("hua", 1)));
    EXPECT_EQ(pk.used(), 0);
    pk = packet();
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(pk.Add(entry(("stone" + std::to_string(i)).c_str(), 1)));
    EXPECT_FALSE(pk.Add(entry("hua", 1)));
    EXPECT_EQ(pk.used(), 32);
    EXPECT_EQ(pk.kun, 32);
}

}  // namespace
