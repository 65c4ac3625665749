#include "enemies/Boss.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/Log.h"
#include "core/SceneObject.h"

namespace {

// The bosses in the order they started. A reference reads as empty once its boss is gone, and
// the empty ones are dropped whenever a boss joins, so the list holds the living few.
std::vector<eng::Ref<Boss>>& roster() {
    static std::vector<eng::Ref<Boss>> r;
    return r;
}

struct Listening {
    int id;
    bosses::Listener listener;
};
std::vector<Listening>& listeners() {
    static std::vector<Listening> l;
    return l;
}
int nextId = 0;

void tell(Boss& boss, bosses::News news) {
    // A copy: a listener may add or take off listeners while it is told.
    const std::vector<Listening> now = listeners();
    for (const Listening& l : now) {
        try {
            l.listener(boss, news);
        } catch (const std::exception& e) {
            eng::log().error(boss.kindName() + " on \"" + boss.object()->path() + "\": a boss listener failed: " + e.what());
        }
    }
}

bool isAtOrBelow(const eng::SceneObject* o, const eng::SceneObject* top) {
    for (; o; o = o->parent())
        if (o == top) return true;
    return false;
}

}  // namespace

void Boss::onStart() {
    auto& r = roster();
    std::erase_if(r, [](const eng::Ref<Boss>& b) { return !b; });
    r.emplace_back(this);
    begin();
}

void Boss::announce() { tell(*this, bosses::News::Announced); }
void Boss::healthChanged() { tell(*this, bosses::News::Health); }
void Boss::fell() { tell(*this, bosses::News::Fell); }

namespace bosses {

int listen(Listener listener) {
    listeners().push_back({++nextId, std::move(listener)});
    return nextId;
}

void stopListening(int id) {
    std::erase_if(listeners(), [id](const Listening& l) { return l.id == id; });
}

std::vector<Boss*> all() {
    std::vector<Boss*> out;
    for (const eng::Ref<Boss>& b : roster())
        if (Boss* boss = b.get()) out.push_back(boss);
    return out;
}

Boss* latest() {
    const auto& r = roster();
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (Boss* b = it->get()) return b;
    return nullptr;
}

Boss* owning(const eng::SceneObject* o) {
    // The nearest owner: a boss carried by another is hit itself.
    const std::vector<Boss*> now = all();
    for (; o; o = o->parent())
        for (auto it = now.rbegin(); it != now.rend(); ++it)
            if ((*it)->object() == o) return *it;
    return nullptr;
}

Boss* within(const eng::SceneObject* o) {
    if (!o) return nullptr;
    const std::vector<Boss*> now = all();
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (isAtOrBelow((*it)->object(), o)) return *it;
    return nullptr;
}

}  // namespace bosses
