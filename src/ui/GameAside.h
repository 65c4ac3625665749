#pragma once
// GameAside: the running game steps aside while a scene that is not a stage is up (the dressing
// room). While it is enabled the UI root (HUD, panels, the back key) and the player, which both
// live across scene loads, are switched off, so neither the HUD covers the scene's own controls
// nor the player falls through a scene that has no ground for it; when it goes (the scene is
// left, or it is switched off) both come back as they were. The back key (Escape, a phone's
// back button), which the UI root handles elsewhere, leaves for the scene `back` here.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
#include "core/SceneObject.h"

class GameAside : public eng::Component {
public:
    std::string back = "Main";  // the scene the back key returns to

    void onEnabled() override;
    void onDisabled() override;
    void onFrame() override;

    static void bind(eng::ClassBuilder<GameAside>& c);

private:
    eng::Ref<eng::SceneObject> ui_, player_;  // what this switched off, to switch on again
    bool wasHeld_ = true;                     // a press already held when the scene came up is not one
};
