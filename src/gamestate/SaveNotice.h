#pragma once
// The notice that progress cannot be saved: one line at the bottom of the screen, over every
// scene, in the language shown ("SaveNotice" in the translation table), for a few seconds.
#include <string>

#include "core/Component.h"

namespace eng {
class World;
}

/// Shows the notice (made the first time, kept across scene loads); showing it again restarts
/// its time on the screen.
void showSaveNotice(eng::World& world);
/// The same line with another text of the translation table (`key`, and `fallback` while no
/// table is there): a stage that could not load says so there.
void showNotice(eng::World& world, const std::string& key, const std::string& fallback);
/// Takes the line off the screen now if it shows `key` (a stage tried again: its failure is over).
void hideNotice(eng::World& world, const std::string& key);

/// Keeps the notice's text in the language shown and takes it off the screen when its time is up.
class SaveNotice : public eng::Component {
public:
    static constexpr float kSeconds = 10.0f;
    static constexpr const char* kKey = "SaveNotice";
    float left = kSeconds;  // seconds still on the screen (not slowed by a paused game)
    std::string key = kKey;  // the text shown (a key of the translation table)
    std::string fallback = "progress cannot be saved right now";

    void onFrame() override;
};
