/*
 * Ties the shared key state to a world's frame: the object registers itself as a frame module,
 * opens a key frame in onInput and closes it in onGuiEnd. The console command feeds the same key
 * state from scripts.
 */
#include "input/InputFrame.h"

#include "console/Console.h"
#include "input/Keys.h"

namespace eng {

InputFrame::InputFrame(World& world) : world_(world) {
    // Key state outlives any one world, so keys held under an earlier one must not carry over.
    keys::releaseAll();
    world_.addModule(this);
}

InputFrame::~InputFrame() { world_.removeModule(this); }

void InputFrame::onInput() { keys::beginFrame(); }

void InputFrame::onGuiEnd() { keys::endFrame(); }

void installInputConsole(Console& console) {
    console.addCommand("key", [](Console&, CommandArgs& args) {
        const std::string verb = args.word("down, up or tap");
        const std::string keyName = args.word("a key name");
        const std::optional<Key> key = keys::fromName(keyName);
        if (!key) throw ScriptError("unknown key \"" + keyName + "\" (a letter, a digit or a name such as space, escape, f12)");
        if (verb == "down") keys::press(*key);
        else if (verb == "up") keys::release(*key);
        else if (verb == "tap") keys::tap(*key);
        else throw ScriptError("key: expected down, up or tap, found \"" + verb + "\"");
    });
}

}  // namespace eng
