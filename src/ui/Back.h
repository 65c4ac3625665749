#pragma once
// The way back from every screen, and the small helpers the screens are built from.
//   UIBack     on the UI root: Escape (a phone's back arrives as Escape) closes the open panel;
//              on a stage with no panel open it pauses with the pause panel (resume, settings,
//              back to the main menu); on the main menu it goes back to the first page, and there
//              asks before quitting. Panels that need an answer (defeat, victory, results, a
//              loading screen) are not closed by it.
//   LocalText  a text that shows its object's name translated, now and after each language
//              switch (for texts outside the UI root, whose texts the localisation component
//              translates itself).
//   FrameCalls calls its list once a frame while active (the HUD's run timer, the play clock).
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/PersistentCall.h"

class UIBack : public eng::Component {
public:
    eng::Ref<eng::SceneObject> pausePanel;
    eng::Ref<eng::SceneObject> pauseSettings;  // the settings screen opened from the pause panel
    eng::Ref<eng::SceneObject> pauseCard;      // the pause panel's own buttons: hidden while the settings show
    /// Panels that wait for an answer; the back key leaves them alone.
    std::vector<eng::Ref<eng::SceneObject>> answer;
    /// The scene whose main menu "back to the main menu" opens ("" for the first in the list).
    std::string menuScene;

    static inline eng::Ref<UIBack> back;  // the live one

    void onCreate() override;
    void onFrame() override;

    /// What the back key does; returns whether it did something.
    bool Back();
    void Pause();
    void Resume();
    void Settings();
    void ToMenu();
    bool paused() const { return paused_; }

    static void bind(eng::ClassBuilder<UIBack>& c);

private:
    bool paused_ = false;
    float savedScale_ = 1.0f;
};

namespace cover {
/// Whether something covers the stage, so that it alone takes input: the main menu, the pause
/// panel, a full-screen advertisement or the map-change overlay. While it does the player reads
/// neither the keys nor the sticks, and the back key leaves the stage alone.
bool stageCovered();
/// A full-screen advertisement is on screen.
bool adShowing();
}  // namespace cover

class LocalText : public eng::Component {
public:
    /// The translation key; "" takes the object's name.
    std::string key;

    void onEnabled() override;
    void onDestroyed() override;
    void translate();

    static void bind(eng::ClassBuilder<LocalText>& c);

private:
    int handle_ = 0;
};

class FrameCalls : public eng::Component {
public:
    std::vector<eng::PersistentCall> calls;

    void onFrame() override;

    static void bind(eng::ClassBuilder<FrameCalls>& c);
};
