/*
 * Turns a list of bone names into swinging bones, once, at start. A first pass resolves the names
 * to objects and a second adds and sets up the components, so a missing name returns before the
 * model is touched. The list must run from parent to child, as a bone's tip comes from the next
 * one.
 */
#include "effects/SpringChain.h"

#include "appearance/Parts.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "effects/SpringBone.h"

void SpringChain::onStart() {
    // The objects under this one (the made model), switched off ones too: a bone is looked up by
    // its name, not its state.
    std::vector<eng::SceneObject*> tree = appearance::treeDepthFirst(object(), true);
    if (!tree.empty()) tree.erase(tree.begin());  // this object itself
    std::vector<eng::SceneObject*> found;
    for (const std::string& name : bones) {
        eng::SceneObject* b = appearance::firstNamed(tree, name);
        if (!b) {
            eng::log().error("SpringChain on \"" + object()->path() + "\": no bone \"" + name +
                             "\" under it; the chain is left without springs");
            return;
        }
        found.push_back(b);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        eng::SceneObject* b = found[i];
        // A bone that already has a spring keeps its own settings and is not counted in springs_.
        if (b->getComponent<SpringBone1>()) continue;
        auto* s = b->addComponent<SpringBone1>();
        const bool nextIsChild = i + 1 < found.size() && found[i + 1]->parent() == b;
        // A child's local position is already in this bone's space, the one springEnd is given in.
        s->springEnd = nextIsChild ? found[i + 1]->localPosition() : tip;
        s->useSpecifiedRotation = true;
        s->customRotation = eng::toEuler(b->localRotation());
        s->stiffness = stiffness;
        s->bounciness = bounciness;
        s->dampness = dampness;
        ++springs_;
        // The bone before the gap keeps its spring, ending at `tip`: for A, B, C with C not under
        // B, A and B swing and springs_ is 2.
        if (i + 1 < found.size() && !nextIsChild) {
            eng::log().error("SpringChain on \"" + object()->path() + "\": \"" + found[i + 1]->name() +
                             "\" is not a child of \"" + b->name() + "\"; the chain stops at \"" + b->name() + "\"");
            break;
        }
    }
}

void SpringChain::bind(eng::ClassBuilder<SpringChain>& c) {
    c.field("bones", &SpringChain::bones);
    c.field("tip", &SpringChain::tip);
    c.field("stiffness", &SpringChain::stiffness);
    c.field("bounciness", &SpringChain::bounciness);
    c.field("dampness", &SpringChain::dampness);
    c.property("springCount", &SpringChain::springCount, static_cast<void (SpringChain::*)(std::int32_t)>(nullptr));
}
