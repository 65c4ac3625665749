// The equipment panel and the item detail panel.
#include "inventory/ItemPanels.h"

#include <algorithm>

#include "core/SceneObject.h"
#include "gamestate/Gsen.h"
#include "player/Player.h"
#include "ui/StagePanels.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"

// ---- UIzhuangnbei ---------------------------------------------------------------------------

void UIzhuangnbei::Updatebj(int a, std::string ic, int cont) {
    // The index is tested for being negative before the cast, since -1 as a size_t would be a huge
    // number. A cell reference that is empty is skipped below in the same way.
    if (a < 0 || static_cast<size_t>(a) >= Gz.size()) return;
    UIGz* cell = Gz[static_cast<size_t>(a)].get();
    if (!cell) return;
    // This test comes before the one for negative amounts, so a cell without a picture is hidden
    // whatever its amount. With a picture, a negative amount such as the -1 of wpp::Use leaves the
    // cell as it is.
    if (ic.empty() || cont == 0) {
        cell->object()->setActive(false);
        return;
    }
    if (cont < 0) return;
    if (eng::Image* im = cell->img.get()) im->picture = ic;
    cell->object()->setActive(true);
    if (eng::Text* t = cell->t.get()) {
        t->text = std::to_string(cont);
        t->setEnabled(true);
    }
}

void UIzhuangnbei::onEnabled() {
    bool any = false;
    for (size_t i = 0; i < Gz.size(); ++i) {
        // at() gives nullptr for an empty place and for an index past the backpack, so surplus
        // cells are hidden too.
        wpp* e = Player::pk.at(static_cast<std::int32_t>(i));
        Updatebj(static_cast<int>(i), e ? e->icoc : std::string(), e ? e->dangqian : 0);
        any = any || (e && !e->icoc.empty() && e->dangqian > 0);
    }
    // An empty bag says so rather than showing a blank panel.
    if (eng::SceneObject* note = empty.get()) note->setActive(!any);
}

void UIzhuangnbei::kkkk() {
    if (UIManger* m = UIManger::M.get()) m->ShowXi(gezi);
}

void UIzhuangnbei::Open() { object()->setActive(true); }

void UIzhuangnbei::Close() {
    object()->setActive(false);
    if (UIManger* m = UIManger::M.get())
        if (eng::SceneObject* d = m->uiwp.get()) d->setActive(false);
}

void UIzhuangnbei::bind(eng::ClassBuilder<UIzhuangnbei>& c) {
    c.field("Gz", &UIzhuangnbei::Gz);
    c.field("gezi", &UIzhuangnbei::gezi);
    c.field("empty", &UIzhuangnbei::empty);
    c.method("Updatebj", &UIzhuangnbei::Updatebj);
    c.method("kkkk", &UIzhuangnbei::kkkk);
    c.method("Open", &UIzhuangnbei::Open);
    c.method("Close", &UIzhuangnbei::Close);
}

// ---- UIWPxx ---------------------------------------------------------------------------------

void UIWPxx::Show(int a) {
    // Without a layout rectangle only the placing is skipped; the item is still remembered and
    // drawn below.
    if (eng::LayoutRect* r = rt.get()) {
        // Beside the touched cell (canvas units from the lower left corner), kept on the canvas.
        const eng::Vec3 at = (Gsen::gse ? Gsen::gse->MousePos : eng::Vec3(0.0f)) + v2;
        const eng::Rect2 canvas = r->object()->parent() ? eng::layout::rectOf(*r->object()->parent())
                                                        : eng::Rect2{eng::Vec2(0.0f), eng::Vec2(1280.0f, 720.0f)};
        // The pivot (the scene's) goes to the point; the whole panel stays on the canvas.
        const eng::Vec2 lo = r->size * r->pivot, hi = canvas.size - r->size * (eng::Vec2(1.0f) - r->pivot);
        // Both anchors sit in the lower left corner, so anchoredPosition counts from there, as the
        // point and the limits do.
        r->anchorMin = r->anchorMax = eng::Vec2(0.0f);
        // With a width of 200, a pivot of 0.5 and a canvas 1280 wide, x stays within 100 to 1180,
        // so a touch at 1250 gives 1180. A panel 1400 wide would have limits 700 and 580; the
        // inner max raises the upper one to 700, because std::clamp must not get an upper limit
        // below the lower.
        r->anchoredPosition = eng::Vec2(std::clamp(at.x, lo.x, std::max(lo.x, hi.x)), std::clamp(at.y, lo.y, std::max(lo.y, hi.y)));
    }
    // The place shown is remembered here; use, discard and the quick-slot buttons act on it, so
    // Show must run before them.
    cccccc = a;
    wpp* e = Player::pk.at(a);
    if (eng::Image* im = sp.get()) im->picture = e ? e->icoc : std::string();
    if (eng::Text* t = text.get()) t->text = e ? e->getds() : std::string();
}

void UIWPxx::shiyonog() { Player::pk.Shiyong(cccccc); }

void UIWPxx::xiaohui() {
    Player::pk.DelWp(cccccc);
    UISMain* hud = sm.get();
    if (!hud && UIManger::M) hud = UIManger::M->sm.get();
    if (!hud) return;
    // Two separate tests, because kuaijie can put the same place into both quick slots.
    if (Player::pk.k1 == cccccc) hud->set(0, "");
    if (Player::pk.k2 == cccccc) hud->set(1, "");
}

void UIWPxx::kuaijie(int a) {
    // A quick slot stores the number of the place, not the item, so it refers to whatever that
    // place holds later.
    if (a == 0) Player::pk.k1 = cccccc;
    else if (a == 1) Player::pk.k2 = cccccc;
    else return;
    // The icon is the one Show put on the panel, not a fresh read of the backpack.
    if (UIManger* m = UIManger::M.get())
        if (UISMain* hud = m->sm.get()) hud->set(a, sp ? sp->picture : std::string());
}

// Only makes the panel visible; it shows what the last Show filled in.
void UIWPxx::akakak() { object()->setActive(true); }

void UIWPxx::Close() { object()->setActive(false); }

void UIWPxx::bind(eng::ClassBuilder<UIWPxx>& c) {
    c.field("rt", &UIWPxx::rt);
    c.field("sp", &UIWPxx::sp);
    c.field("text", &UIWPxx::text);
    c.field("cccccc", &UIWPxx::cccccc);
    c.field("v2", &UIWPxx::v2);
    c.field("sm", &UIWPxx::sm);
    c.method("Show", &UIWPxx::Show);
    c.method("shiyonog", &UIWPxx::shiyonog);
    c.method("xiaohui", &UIWPxx::xiaohui);
    c.method("kuaijie", &UIWPxx::kuaijie);
    c.method("akakak", &UIWPxx::akakak);
    c.method("Close", &UIWPxx::Close);
}
