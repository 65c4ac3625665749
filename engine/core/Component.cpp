/*
 * Ties a component to its object and world. Routines and delayed calls are passed on to the world
 * along with the component itself, through the object pointer without a null check, so they need
 * an attached object.
 */
#include "core/Component.h"

#include "core/Reflection.h"
#include "core/SceneObject.h"
#include "core/World.h"

namespace eng {

Component::~Component() = default;

World& Component::world() const { return object_->world(); }

const std::string& Component::kindName() const {
    static const std::string unregistered = "Component";
    return class_ ? class_->name : unregistered;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the world is told, so the world finds the new state; without an object only
    // the flag changes.
    enabled_ = enabled;
    if (object_) object_->world().componentEnabledChanged(this);
}

bool Component::isRunning() const {
    return enabled_ && !destroyPending_ && object_ && object_->activeInHierarchy();
}

RoutineId Component::startRoutine(Routine routine) { return world().startRoutine(this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(this, id); }
void Component::stopAllRoutines() { world().stopRoutines(this); }
void Component::callLater(const std::string& method, float delay) { world().callLater(this, method, delay); }
void Component::cancelCalls(const std::string& method) { world().cancelCalls(this, method); }
bool Component::hasPendingCall(const std::string& method) const { return world().hasPendingCall(this, method); }

}  // namespace eng
