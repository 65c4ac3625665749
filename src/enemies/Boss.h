#pragma once
// Boss: what every boss kind is to the rest of the game. The player's bullet, the boss bar, the
// arena entry, the results panel and the automatic player reach a boss only through this, so a
// new kind is its own files, its registration line and its place in a stage.
//
//   class Wisp : public Boss {
//   public:
//       std::int32_t health = 300, maxHealth = 300;
//       void begin() override { announce(); }               // its start: the bar learns who it is
//       void takeHit() override {                           // a bullet on its body (tag "bos")
//           if (health <= 0) return;
//           health -= 100;
//           healthChanged();                                // the bar shows the new fraction
//           if (health <= 0) { fell(); object()->setActive(false); }
//       }
//       float healthFraction() const override { return maxHealth > 0 ? float(health) / float(maxHealth) : 0.0f; }
//       void rearm() override { health = maxHealth; object()->setActive(true); announce(); }
//       bool fighting() const override { return health > 0; }
//       std::string nameKey() const override { return "鬼火"; }
//       std::string portrait() const override { return "textures/ui/wisp.png"; }
//   };
//   eng::registerComponent<Wisp>("Wisp");                   // in register_enemies.cpp
//
// The contract:
// - A boss joins the roster when it starts (Boss::onStart, which then calls the kind's begin());
//   the roster is how others find bosses: never a kind's class name or its own static.
// - Its object, or one below it, carries the collider tagged "bos" that the player's bullet hits;
//   the bullet calls takeHit() on the boss that owns the object it touched.
// - announce() (start, re-arm), healthChanged() (after a hit that counted) and fell() (its
//   fall, fighting() already false) tell the listeners (bosses::listen: the boss bar, and any
//   effect that follows a boss); a kind calls them where its own rules say so, and nothing
//   else draws its health.
// - Showing and hiding the bar is the UI manager's (UIManger.Bos: only in the arena); the victory
//   that follows a fall (the player's victory walk or clip, the victory panel) is the kind's own.
// - healthFraction() is current over maximum health worked out in single precision, 0 when there
//   is no maximum; it is what the bar shows, so a kind computes it the way its phases read it.
#include <functional>
#include <string>
#include <vector>

#include "core/Component.h"

class Boss : public eng::Component {
public:
    /// Starts the boss: it joins the roster, then its kind begins (begin()).
    void onStart() final;

    /// One hit of the player's bullet on its body.
    virtual void takeHit() = 0;
    /// Its health over its maximum (0 to 1 while the numbers are sound; 0 without a maximum).
    virtual float healthFraction() const = 0;
    /// Ready for a fight from the start: full health, standing, first phase; told to the bar.
    virtual void rearm() = 0;
    /// Standing and fighting (not fallen).
    virtual bool fighting() const = 0;
    /// The translation key of its name on the boss bar.
    virtual std::string nameKey() const = 0;
    /// Its portrait on the boss bar: a picture path ("" keeps the bar's picture).
    virtual std::string portrait() const = 0;

protected:
    /// The kind's own start, once, after the boss joined the roster.
    virtual void begin() {}
    /// Tells the listeners who it is and its health (at its start and when it is re-armed).
    void announce();
    /// Tells the listeners its health fraction changed.
    void healthChanged();
    /// Tells the listeners it fell.
    void fell();
};

namespace bosses {

/// What a boss tells its listeners.
enum class News { Announced, Health, Fell };
using Listener = std::function<void(Boss&, News)>;

/// Adds a listener; the number returned takes it off again. A listener that throws is logged
/// and the others are still told.
int listen(Listener listener);
void stopListening(int id);

/// The bosses that have started and are still there, in the order they started.
std::vector<Boss*> all();
/// The boss that started last, or nullptr.
Boss* latest();
/// The boss whose object is `o` or one of `o`'s parents (what a bullet touched), or nullptr.
Boss* owning(const eng::SceneObject* o);
/// The boss whose object is `o` or one below it (an arena's boss object), or nullptr.
Boss* within(const eng::SceneObject* o);

}  // namespace bosses
