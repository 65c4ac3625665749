/*
 * Lets console scripts work the widgets. The commands queue pointer events in the widgets module,
 * and the built-ins read and write properties of the widget a path names. All five commands share
 * one pointer position, so a press or release acts where the last drag, pointer or click left it.
 * drag and click run frames themselves; pointer, press and release only queue, so the script has
 * to run the frames after them.
 */
#include "widgetscript/WidgetScript.h"

#include <memory>

#include "console/Console.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/InputField.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/WidgetsModule.h"
#include "widgets/WidgetsView.h"

namespace eng {

namespace {

// The script's pointer (pointer 0): where the script last put it, in screen pixels.
struct ScriptPointer {
    // Starts at pixel (0, 0), which is where a press lands if no other command has moved the
    // pointer yet.
    Vec2 screen{0.0f};
};

WidgetsModule& module(Console& c) {
    WidgetsModule* m = c.world().module<WidgetsModule>();
    if (!m) throw ScriptError("the widget toolkit is not running (no ui module)");
    return *m;
}

// A component value stands for the object it sits on. An empty reference ends in the same error as
// a value of the wrong type, so callers get a usable pointer or an exception.
SceneObject* objectOf(const Value& v, const std::string& what) {
    SceneObject* o = nullptr;
    if (v.type() == Value::Type::Object) o = v.asObject().get();
    else if (v.type() == Value::Type::Component && v.asComponent()) o = v.asComponent()->object();
    if (!o) throw ScriptError(what + " must be a widget (an object path such as /Canvasz/HUD/MoveStick); found " + v.toString(true));
    return o;
}

// A widget's centre on screen, and its canvas.
Vec2 centreOf(SceneObject& o, const Canvas*& canvas) {
    canvas = canvasOf(o);
    if (!canvas) throw ScriptError(o.path() + " is not on a canvas");
    if (!o.activeInHierarchy()) throw ScriptError(o.path() + " is not active");
    return canvas->toScreen(layout::rectOf(o).center());
}

// Canvas units of the first canvas (the one scripts mean); screen pixels when there is none.
Vec2 canvasToScreen(World& w, Vec2 p) {
    // With no canvas only y is flipped: on a screen 720 high, (100, 20) becomes (100, 700).
    auto all = widgets::canvases(w);
    return all.empty() ? Vec2(p.x, screenSize().y - p.y) : all.front()->toScreen(p);
}

// Looks at the named component if the path has one, otherwise searches the object. On null the
// getters below return nullopt and the setters return false, which is kept apart from the
// exception for a wrong value.
template <class W>
W* widgetOf(const BuiltinTarget& t) {
    if (auto* w = dynamic_cast<W*>(t.component)) return w;
    if (t.component) return nullptr;  // the path named another component
    return t.object->getComponent<W>();
}

// Being noreturn, it lets the setters use the value right after their type check.
[[noreturn]] void wrong(const char* member, const char* takes, const Value& v) {
    throw ScriptError(std::string(".") + member + " takes " + takes + "; found " + v.toString(true));
}

}  // namespace

void installWidgetConsole(Console& console) {
    // Each command's lambda holds a copy of this shared pointer, so the position outlives this
    // function and stays common to them all.
    auto ptr = std::make_shared<ScriptPointer>();

    console.addCommand("drag", [ptr](Console& c, CommandArgs& args) {
        SceneObject* o = objectOf(args.value("a widget path"), "drag's target");
        const double dx = args.number("DX (canvas units)");
        const double dy = args.number("DY (canvas units)");
        const std::int64_t n = args.atEnd() ? 10 : args.integer("a frame count");
        args.end();
        // Checked before anything is queued, so a refused drag leaves the pointer as it was.
        if (n < 1) throw ScriptError("drag needs at least 1 frame; found " + std::to_string(n));
        const Canvas* canvas = nullptr;
        const Vec2 start = centreOf(*o, canvas);
        // DX and DY are canvas units, so the path is computed on the canvas and each point is
        // converted to pixels. The start is read once: a widget that follows the pointer does not
        // bend the path.
        const Vec2 startCanvas = canvas->fromScreen(start);
        WidgetsModule& m = module(c);
        ptr->screen = start;
        // The press waits in the queue together with the first move until the first frame runs.
        // The drag never lifts the pointer; the script ends it with release.
        m.queueDown(start);
        for (std::int64_t i = 1; i <= n; ++i) {
            // Each point is measured from the start, so rounding does not add up and the last step
            // has k = 1. With DX 100 and 4 frames the offsets are 25, 50, 75 and 100.
            const float k = static_cast<float>(i) / static_cast<float>(n);
            ptr->screen = canvas->toScreen(startCanvas + Vec2(dx, dy) * k);
            m.queueMove(ptr->screen);
            c.runFrames(1);
        }
    });
    console.addCommand("pointer", [ptr](Console& c, CommandArgs& args) {
        const double x = args.number("X (canvas units)");
        const double y = args.number("Y (canvas units)");
        args.end();
        ptr->screen = canvasToScreen(c.world(), Vec2(x, y));
        module(c).queueMove(ptr->screen);
    });
    console.addCommand("press", [ptr](Console& c, CommandArgs& args) {
        args.end();
        module(c).queueDown(ptr->screen);
    });
    console.addCommand("release", [ptr](Console& c, CommandArgs& args) {
        args.end();
        module(c).queueUp(ptr->screen);
    });
    console.addCommand("click", [ptr](Console& c, CommandArgs& args) {
        SceneObject* o = objectOf(args.value("a widget path"), "click's target");
        args.end();
        const Canvas* canvas = nullptr;
        ptr->screen = centreOf(*o, canvas);
        // Press and release are queued at the same point before the one frame runs.
        module(c).queueDown(ptr->screen);
        module(c).queueUp(ptr->screen);
        c.runFrames(1);
    });

    console.addBuiltin(
        "text",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            if (Text* w = widgetOf<Text>(t)) return Value(w->text);
            if (InputField* f = widgetOf<InputField>(t)) return Value(f->text);
            return std::nullopt;
        },
        [](const BuiltinTarget& t, const Value& v) {
            Text* w = widgetOf<Text>(t);
            InputField* f = w ? nullptr : widgetOf<InputField>(t);
            // Tested before the value's type, so a target without either widget is turned down
            // with false and not with a type error.
            if (!w && !f) return false;
            if (v.type() != Value::Type::String) wrong("text", "a string", v);
            if (w) w->text = v.asString();
            else f->setText(v.asString());
            return true;
        });
    console.addBuiltin(
        "fill",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            if (Image* w = widgetOf<Image>(t)) return Value(double(w->fillAmount));
            return std::nullopt;
        },
        [](const BuiltinTarget& t, const Value& v) {
            Image* w = widgetOf<Image>(t);
            if (!w) return false;
            if (!v.isNumber()) wrong("fill", "a number from 0 to 1", v);
            // Goes through setFill(), while the getter reads the field directly.
            w->setFill(static_cast<float>(v.asFloat()));
            return true;
        });
    console.addBuiltin(
        "value",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            if (Slider* w = widgetOf<Slider>(t)) return Value(double(w->value));
            return std::nullopt;
        },
        [](const BuiltinTarget& t, const Value& v) {
            Slider* w = widgetOf<Slider>(t);
            if (!w) return false;
            if (!v.isNumber()) wrong("value", "a number from 0 to 1", v);
            w->setValue(static_cast<float>(v.asFloat()));
            return true;
        });
    // Where a widget's centre is on the screen, in pixels from the upper left corner (for a driver
    // outside the game, such as a real pointer under a virtual display).
    console.addBuiltin(
        "screenCentre",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            // No canvas means the property is absent. An inactive widget on a canvas still throws,
            // from centreOf().
            if (!canvasOf(*t.object)) return std::nullopt;
            const Canvas* canvas = nullptr;
            return Value(centreOf(*t.object, canvas));
        },
        [](const BuiltinTarget&, const Value&) -> bool { throw ScriptError(".screenCentre is read-only"); });
    console.addBuiltin(
        "fontSize",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            if (Text* w = widgetOf<Text>(t)) return Value(w->fontSize);
            return std::nullopt;
        },
        [](const BuiltinTarget& t, const Value& v) {
            Text* w = widgetOf<Text>(t);
            if (!w) return false;
            // Only the integer type passes: 12.5 is refused, and so are 0 and negative sizes.
            if (v.type() != Value::Type::Int || v.asInt() < 1) wrong("fontSize", "a whole number above 0", v);
            w->fontSize = static_cast<int>(v.asInt());
            return true;
        });
}

}  // namespace eng
