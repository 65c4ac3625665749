// The volumes and bodies that act on the player when it touches them.

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "enemies/Boss.h"
#include "player/OnColdim.h"
#include "player/OnColld.h"
#include "player/Ontg.h"
#include "player/Ontgg.h"
#include "player/Jingzi.h"
#include "player/Player.h"
#include "player/Shanghai.h"
#include "player/SpCol.h"
#include "player/TigerThre.h"
#include "player/chuan.h"
#include "player/daoci.h"
#include "player/hehua.h"
#include "player/zuoqi.h"
#include "common/Sound.h"

namespace {

void reportOnce(const std::string& line) { eng::log().once(eng::LogLevel::Error, line); }

/// Player._Player, or nullptr after one line naming the volume.
Player* player(const eng::Component* who) {
    Player* p = Player::_Player.get();
    if (!p) reportOnce(who->kindName() + " on \"" + who->object()->path() + "\": there is no player to act on");
    return p;
}

// Tests the tag, whereas OnColld tests the object's name; the player object needs both for all
// volumes to react.
bool isPlayer(const eng::Contact& c) { return c.tag == "Player"; }

// Carried: under the parent of the platform, with the world place kept.
void carry(const eng::Contact& c, eng::SceneObject* platform) {
    // The player becomes a sibling of the platform, not its child, so it follows the movement of
    // the parent and not the platform's own.
    if (eng::SceneObject* o = c.object.get()) o->setParent(platform->parent(), true);
}
// Leaves the object without a parent; the one it had before being carried is not remembered.
void drop(const eng::Contact& c) {
    if (eng::SceneObject* o = c.object.get()) o->setParent(nullptr, true);
}

}  // namespace

void OnColdim::onContactBegin(const eng::Contact& c) {
    const int ground = world().layers().indexOf("dimian");
    // A negative index means the layer does not exist; stopping here keeps it from being compared
    // with a contact's layer.
    if (ground < 0) return reportOnce("OnColdim on \"" + object()->path() + "\": no layer is named \"dimian\"");
    if (c.layer == ground)
        if (Player* p = player(this)) p->jishi = true;
}

void OnColdim::onContactEnd(const eng::Contact& c) {
    const int ground = world().layers().indexOf("dimian");
    // A missing layer is passed over silently, since the begin of the contact already reports it.
    if (ground >= 0 && c.layer == ground)
        if (Player* p = player(this)) p->jishi = false;
}

void OnColld::onContactBegin(const eng::Contact& c) {
    if (c.name != "Player") return;
    Player* p = player(this);
    if (!p) return;
    p->Shanghai(ntshanghai);
    // An empty chengsheng keeps the revival point the player already has. The damage has been
    // dealt by the time the point changes.
    if (chengsheng) p->fuhuo = chengsheng;
}

void OnColld::bind(eng::ClassBuilder<OnColld>& c) {
    c.field("ntshanghai", &OnColld::ntshanghai);
    c.field("chengsheng", &OnColld::chengsheng);
}

void Ontg::onOverlapBegin(const eng::Contact& c) {
    if (isPlayer(c)) carry(c, object());
}
void Ontg::onOverlapEnd(const eng::Contact& c) {
    if (isPlayer(c)) drop(c);
}

void Ontgg::onOverlapBegin(const eng::Contact& c) {
    if (!isPlayer(c)) return;
    Player* p = player(this);
    if (!p) return;
    // The arena's boss: the one at or below `bos`, else the boss that started last. Whether it
    // sleeps is read before this volume switches `bos` on, so a boss that put itself to sleep
    // when it fell is re-armed, not woken as it fell.
    Boss* boss = bosses::within(bos.get());
    if (!boss) boss = bosses::latest();
    const bool asleep = boss && !boss->object()->activeInHierarchy();
    p->Guandi();
    if (eng::SceneObject* b = bos.get(); b && !b->activeSelf()) b->setActive(true);
    p->stepClearOf(bos.get(), clearance);
    if (!boss) return;
    eng::log().info(boss->object()->name());
    if (asleep) boss->rearm();
}

void Ontgg::bind(eng::ClassBuilder<Ontgg>& c) {
    c.field("bos", &Ontgg::bos);
    c.field("clearance", &Ontgg::clearance);
}

// Shared by the overlap and the solid contact, so the damage works with either kind of collider.
void Jingzi::touched(const eng::Contact& c) {
    if (!isPlayer(c)) return;
    Player* p = player(this);
    if (!p) return;
    p->fuhuo = fuhuo;  // also when empty: a later revival in place is where the player died
    // Passes its own object along as the source of the damage.
    p->Shanghai(shanghai, eng::Ref<eng::SceneObject>(object()));
}
void Jingzi::onOverlapBegin(const eng::Contact& c) { touched(c); }
void Jingzi::onContactBegin(const eng::Contact& c) { touched(c); }

void Jingzi::bind(eng::ClassBuilder<Jingzi>& c) {
    c.field("shanghai", &Jingzi::shanghai);
    c.field("fuhuo", &Jingzi::fuhuo);
}

// Carries the player as Ontg does, but on solid contact instead of overlap.
void chuan::onContactBegin(const eng::Contact& c) {
    if (isPlayer(c)) carry(c, object());
}
void chuan::onContactEnd(const eng::Contact& c) {
    if (isPlayer(c)) drop(c);
}

void Shanghai::onOverlapBegin(const eng::Contact& c) {
    if (!isPlayer(c)) return;
    // Uses the overload without arguments, whose damage is fixed in Player, so this volume has
    // nothing to configure.
    if (Player* p = player(this)) p->Shanghai();
}

void SpCol::onOverlapBegin(const eng::Contact& c) {
    if (!isPlayer(c)) return;
    Player* p = player(this);
    if (!p) return;
    if (fuh) p->fuhuo = fuh;
    p->Shanghai(shanghai);
    // The push comes after the damage and is not stopped by the shield; the dead are not pushed.
    if (useli && p->pd.curBlood > 0) {
        if (eng::Body* b = p->rgbd.get()) b->applyForce(-object()->forward() * Lil);
        else reportOnce("SpCol on \"" + object()->path() + "\": the player has no body rgbd to push");
    }
}

void SpCol::bind(eng::ClassBuilder<SpCol>& c) {
    c.field("Lil", &SpCol::Lil);
    c.field("fuh", &SpCol::fuh);
    c.field("shanghai", &SpCol::shanghai);
    c.field("useli", &SpCol::useli);
}

void hehua::onStart() {
    // Replaces whatever layer and tag the object had before its start.
    object()->setLayer(9);
    object()->setTag("hua");
}

void hehua::onOverlapBegin(const eng::Contact& c) {
    object()->setActive(false);
    if (isPlayer(c)) {
        sound::play(c.object.get(), "sfx/pickup.ogg");
        Player::pk.Add(Nameg, 1, ico);
    }
}

void hehua::bind(eng::ClassBuilder<hehua>& c) {
    c.field("Nameg", &hehua::Nameg);
    c.field("ico", &hehua::ico);
    c.field("wP", &hehua::wP);
    c.field("zhulei", &hehua::zhulei);
    c.field("xiaohao", &hehua::xiaohao);
    c.field("yaopin", &hehua::yaopin);
    c.field("zhuangbei", &hehua::zhuangbei);
    c.field("id", &hehua::id);
}

void TigerThre::onOverlapBegin(const eng::Contact&) {
    // Only the collider goes off, so the object itself stays active. Without a collider nothing
    // happens.
    if (auto* col = object()->getComponent<eng::Collider>()) col->setEnabled(false);
}

void TigerThre::bind(eng::ClassBuilder<TigerThre>& c) {
    c.field("zuiGa", &TigerThre::zuiGa);
    c.method("Run", &TigerThre::Run);
}

void daoci::Nactive() { object()->setActive(false); }

// Bound by name so that Nactive can be invoked from outside the code, for instance to hide the
// object.
void daoci::bind(eng::ClassBuilder<daoci>& c) { c.method("Nactive", &daoci::Nactive); }

void zuoqi::onStart() {
    // Registers its own object as a mount once, at start. Player::_Player must be set by then;
    // otherwise the lack is reported and no second attempt is made.
    if (Player* p = player(this)) p->Addzb(eng::Ref<eng::SceneObject>(object()));
}
