/*
 * Each frame, shows its object's widgets only while no watched image is enabled, active and
 * holding a picture.
 */
#include "effects/EmptyMark.h"

#include "core/SceneObject.h"
#include "widgets/Widget.h"

void EmptyMark::onFrame() {
    bool empty = true;
    for (const auto& w : watch)
        if (const eng::Image* i = w.get(); i && i->enabled() && i->object()->activeInHierarchy() && !i->picture.empty())
            empty = false;
    empty_ = empty;
    // Only widgets are switched, so this component, not being one, keeps running.
    for (size_t k = 0; k < object()->componentCount(); ++k)
        if (auto* widget = dynamic_cast<eng::Widget*>(object()->componentAt(k)); widget && widget->enabled() != empty)
            widget->setEnabled(empty);
}

void EmptyMark::bind(eng::ClassBuilder<EmptyMark>& c) {
    c.field("watch", &EmptyMark::watch);
    c.method("empty", &EmptyMark::empty);
}
