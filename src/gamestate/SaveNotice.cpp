/*
 * Shows a message on a strip over the game for a limited time. showNotice builds the object tree
 * when find gives none, then stores key and fallback in the SaveNotice component and restarts its
 * countdown; onFrame hides the object when the time is up. The label is looked up by the child
 * names "Strip" and "Text", which must match what showNotice creates.
 */
#include "gamestate/SaveNotice.h"

#include "core/Time.h"
#include "core/World.h"
#include "gamestate/Language.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/Text.h"

namespace {
constexpr const char* kObject = "SaveNotice";

// The text in the language shown; the fallback while no table is there.
std::string noticeText(const SaveNotice& n) {
    const Language* l = Language::l.get();
    // The two cells before the languages are skipped, as column does in Language.cpp.
    return l ? l->Getstring(n.key, static_cast<int>(l->curlan) + 2) : n.fallback;
}
}  // namespace

void showSaveNotice(eng::World& world) { showNotice(world, SaveNotice::kKey, "progress cannot be saved right now"); }

void showNotice(eng::World& world, const std::string& key, const std::string& fallback) {
    eng::SceneObject* root = world.find(kObject);
    if (!root) {
        root = world.createObject(kObject);
        world.keepAcrossLoads(root);
        root->addComponent<eng::Canvas>()->sortOrder = 29000;  // over the game, under advertisements
        eng::SceneObject* strip = world.createObject("Strip", root);
        auto* r = strip->addComponent<eng::LayoutRect>();
        r->anchorMin = {0.0f, 0.0f};
        r->anchorMax = {1.0f, 0.0f};
        r->pivot = {0.5f, 0.0f};
        r->size = {0.0f, 56.0f};
        r->anchoredPosition = {0.0f, 24.0f};
        strip->addComponent<eng::Image>()->color = {0.45f, 0.08f, 0.06f, 0.88f};
        eng::SceneObject* label = world.createObject("Text", strip);
        auto* lr = label->addComponent<eng::LayoutRect>();
        lr->anchorMin = {0.0f, 0.0f};
        lr->anchorMax = {1.0f, 1.0f};
        lr->size = {0.0f, 0.0f};
        auto* t = label->addComponent<eng::Text>();
        t->fontSize = 26;
        t->color = {1.0f, 1.0f, 1.0f, 1.0f};
        t->alignment = eng::TextAlign::Centre;
        root->addComponent<SaveNotice>();
    }
    auto* n = root->getComponent<SaveNotice>();
    if (!n) return;
    // Starts the full time again and replaces the message, so a second notice takes the place of
    // the first instead of queueing.
    n->left = SaveNotice::kSeconds;
    n->key = key;
    n->fallback = fallback;
    if (eng::SceneObject* strip = root->findChild("Strip"))
        if (eng::SceneObject* label = strip->findChild("Text"))
            if (auto* t = label->getComponent<eng::Text>()) t->text = noticeText(*n);
    if (!root->activeSelf()) root->setActive(true);
}

void hideNotice(eng::World& world, const std::string& key) {
    eng::SceneObject* root = world.find(kObject);
    if (!root || !root->activeSelf()) return;
    // The key is compared so that a caller whose message has since been replaced does not take
    // down another's.
    if (auto* n = root->getComponent<SaveNotice>(); n && n->key == key) root->setActive(false);
}

// Looks the text up each frame so that a language switch reaches a notice already showing, and
// assigns it only when it differs.
void SaveNotice::onFrame() {
    if (eng::SceneObject* strip = object()->findChild("Strip"))
        if (eng::SceneObject* label = strip->findChild("Text"))
            if (auto* t = label->getComponent<eng::Text>())
                if (std::string text = noticeText(*this); t->text != text) t->text = std::move(text);
    // Unscaled time lets the notice run out even while game time is slowed or stopped.
    left -= eng::time::unscaledDelta();
    if (left <= 0.0f) object()->setActive(false);
}
