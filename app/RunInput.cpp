/*
 * Feeds a game session with input from a random source or a recording, and writes a run's input
 * down so that it can be played again. Event is the common form: SoakInput draws events, readTape
 * parses them, Recorder saves them, and apply() passes them to the keys, the widgets or the scene
 * manager. A frame's events are applied before that frame runs, in soak() and replay() alike.
 * Recorder hears keys and pointers through observers but must be told of loads and typed text, and
 * its frame() has to follow the world's frame. line() and parseEvent() are the two halves of one
 * text format, so a change to one needs the same change in the other.
 */
#include "RunInput.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "gamestate/Gsen.h"
#include "player/Player.h"
#include "scene/SceneManager.h"
#include "widgets/Canvas.h"
#include "widgets/Layout.h"
#include "widgets/WidgetsModule.h"
#include "widgets/Widget.h"

namespace runinput {

namespace {

// A word of the recording for a message: at most 60 bytes of it (a line may be megabytes long).
std::string cut(const std::string& word) {
    constexpr size_t kMax = 60;
    if (word.size() <= kMax) return word;
    // word[end] is the first byte left out. If it continues a UTF-8 character, the cut moves back
    // to where that character starts: a two-byte character at bytes 59 and 60 gives a cut at 59,
    // not half a character.
    size_t end = kMax;
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) --end;
    return word.substr(0, end) + "... (" + std::to_string(word.size()) + " bytes)";
}

// Recorder writes this as the first line and readTape compares the whole line with it, so even a
// trailing space makes a file fail.
constexpr const char* kMagic = "hehua-input 1";

// Floats are written with 9 significant digits, which read back to the same float.
std::string number(float v) {
    // Room enough for a sign, nine digits, a point and an exponent. A float of 0.1 comes out as
    // 0.100000001.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// Typed text in double quotes, with \" , \\ and \n for a quote, a backslash and a new line.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // The recording is read line by line, so a raw new line inside the text would end the
        // event early and leave the rest as an unknown line.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        // Both characters need the backslash: a bare quote would end the text in unquote(), and a
        // bare backslash would swallow the character after it. The text a"b is written as "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The inverse of quoted(). True only once the closing quote is reached; text that breaks off
// before it gives false, with the part read so far left in `out`. Spaces inside the quotes are
// kept, which reading with >> would not do.
bool unquote(std::istringstream& in, std::string& out) {
    in >> std::ws;
    if (in.get() != '"') return false;
    out.clear();
    for (int c; (c = in.get()) != EOF;) {
        if (c == '"') return true;
        if (c == '\\') {
            if ((c = in.get()) == EOF) return false;
            // Only n changes its meaning after a backslash; any other character stands for itself,
            // which covers the quote and the backslash.
            if (c == 'n') c = '\n';
        }
        out += static_cast<char>(c);
    }
    return false;
}

// The text of one event without its line end, in the form parseEvent() reads back.
std::string line(const Event& e) {
    using K = Event::Kind;
    switch (e.kind) {
        case K::KeyDown: return "key down " + eng::keys::name(e.key);
        case K::KeyUp: return "key up " + eng::keys::name(e.key);
        case K::KeyTap: return "key tap " + eng::keys::name(e.key);
        case K::PointerDown:
        case K::PointerMove:
        case K::PointerUp: {
            const char* verb = e.kind == K::PointerDown ? "down" : e.kind == K::PointerMove ? "move" : "up";
            return std::string("pointer ") + verb + " " + std::to_string(e.pointer) + " " + number(e.x) + " " +
                   number(e.y);
        }
        case K::Load: return "load " + e.scene;
        // The typed text travels in the `scene` field, which this kind shares with Load.
        case K::TextType: return "text type " + quoted(e.scene);
        case K::TextErase: return "text erase";
        case K::TextEnd: return "text end";
    }
    return "";
}

// A line of /proc/self/status in kB ("VmRSS:" the resident size, "VmHWM:" its peak); 0 where
// the system does not say.
long statusKb(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == name) {
            long kb = 0;
            in >> kb;
            return kb;
        }
        // Drops the rest of a line that did not match, so the next word read is again the name at
        // the start of a line. `key` is just a place to put it.
        std::getline(in, key);
    }
    return 0;
}

// Built with AddressSanitizer or ThreadSanitizer: GCC says so with __SANITIZE_*__, Clang (before
// version 17) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GAME_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GAME_SANITIZED 1
#endif
#endif

// The resident size once the allocator has handed back what is free: freed blocks that it keeps
// for reuse (after a burst of large ones, such as a mesh merge) would otherwise read as growth.
long residentKb() {
#if defined(__GLIBC__) && !defined(GAME_SANITIZED)
    malloc_trim(0);
#endif
    return statusKb("VmRSS:");
}

// The bytes the program holds from the allocator now, in kB. Under a sanitizer this is the
// sanitizer's own count of live blocks: its allocator keeps freed blocks back for a while (to
// catch a use after free), so there the resident size grows with them and only this figure says
// whether the program's memory does.
#if defined(GAME_SANITIZED)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
long heapKb() { return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024); }
#else
long heapKb() {
    // glibc counts large blocks that it maps on their own apart from those in its arenas, so the
    // two figures are added; the first alone would miss big buffers.
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}
#endif

long peakKb() {
    // A figure of 0 means the status file gave none, and the peak is then asked of getrusage.
    if (const long kb = statusKb("VmHWM:")) return kb;
    rusage u{};
    return getrusage(RUSAGE_SELF, &u) == 0 ? u.ru_maxrss : 0;  // kB on Linux
}

void walkWidgets(eng::SceneObject* o, std::vector<eng::SceneObject*>& out) {
    // An inactive object ends the walk for its whole subtree.
    if (!o->activeInHierarchy()) return;
    // Widgets without a canvas stay out because SoakInput::begin() uses the canvas of its pick
    // without testing it.
    if (auto* w = o->getComponent<eng::Widget>(); w && w->raycastTarget && eng::canvasOf(*o)) out.push_back(o);
    for (size_t i = 0; i < o->childCount(); ++i) walkWidgets(o->child(i), out);
}

// The random input of a soak: each frame may change a movement key, go on with a finger's
// gesture (press on a widget, wander, lift) or begin one, and now and then change the scene.
class SoakInput {
public:
    SoakInput(eng::Runtime& session, std::uint32_t seed) : session_(session), random_(seed) {}

    // Draws the events of one frame, to be applied before the next call. All draws come from one
    // generator, so adding, removing or reordering one changes everything that follows for the
    // same seed.
    std::vector<Event> next() {
        std::vector<Event> out;
        if (chance(0.06)) {
            const eng::Key k = kKeys[pick(std::size(kKeys))];
            Event e;
            e.key = k;
            // The held state decides the direction, so a key that is down is released the next
            // time it is drawn. Each of the five keys is drawn in about 1.2 % of the frames (0.06
            // / 5).
            e.kind = eng::keys::isHeld(k) ? Event::Kind::KeyUp : Event::Kind::KeyDown;
            out.push_back(e);
        }
        for (Finger& f : fingers_) {
            if (f.framesLeft > 0) {
                Event e;
                e.pointer = f.id;
                // A step of up to 12 pixels each way, held inside the screen; the last pixel is at
                // width - 1.
                f.x = std::clamp(f.x + uniform(-12, 12), 0.0f, screen().x - 1);
                f.y = std::clamp(f.y + uniform(-12, 12), 0.0f, screen().y - 1);
                e.x = f.x;
                e.y = f.y;
                // The last frame of a gesture sends the lift in place of a move. With framesLeft
                // at 3 after the press, the next three frames give move, move, up.
                e.kind = --f.framesLeft == 0 ? Event::Kind::PointerUp : Event::Kind::PointerMove;
                out.push_back(e);
            } else if (chance(0.04)) {
                begin(f, out);
            }
        }
        // Starts at 300, so the first change comes with the 300th call.
        if (--framesToSceneChange_ <= 0) {
            const auto& names = session_.scenes().sceneNames();
            if (!names.empty()) {
                Event e;
                e.kind = Event::Kind::Load;
                e.scene = names[pick(names.size())];
                out.push_back(e);
            }
            // The next change is 300 to 1199 frames away. The count restarts even when there was
            // no scene to pick.
            framesToSceneChange_ = 300 + static_cast<long>(pick(900));
        }
        return out;
    }

private:
    struct Finger {
        int id;
        long framesLeft = 0;
        float x = 0, y = 0;
    };
    static constexpr eng::Key kKeys[] = {eng::Key::W, eng::Key::A, eng::Key::S, eng::Key::D, eng::Key::Space};

    // Starts a gesture with a press, on the centre of a random widget in 85 % of the cases where
    // there is one. The widgets are collected afresh each time, since scenes and active objects
    // change between gestures.
    void begin(Finger& f, std::vector<Event>& out) {
        std::vector<eng::SceneObject*> widgets;
        eng::World& w = session_.world();
        for (size_t i = 0; i < w.rootCount(); ++i) walkWidgets(w.rootAt(i), widgets);
        // Two statements: the order of two draws passed as arguments is the compiler's choice, and
        // the same seed must make the same run on every compiler.
        const float x = uniform(0, screen().x - 1);
        const float y = uniform(0, screen().y - 1);
        eng::Vec2 at(x, y);  // sometimes on nothing
        if (!widgets.empty() && chance(0.85)) {
            eng::SceneObject* o = widgets[pick(widgets.size())];
            at = eng::canvasOf(*o)->toScreen(eng::layout::rectOf(*o).center());
        }
        // A widget's centre can lie off the screen, so the point is clamped before it becomes the
        // start of the finger's wandering.
        f.x = std::clamp(at.x, 0.0f, screen().x - 1);
        f.y = std::clamp(at.y, 0.0f, screen().y - 1);
        // 1 to 60 further frames; at 1 the finger lifts in the very next frame.
        f.framesLeft = 1 + static_cast<long>(pick(60));
        Event e;
        e.kind = Event::Kind::PointerDown;
        e.pointer = f.id;
        e.x = f.x;
        e.y = f.y;
        out.push_back(e);
    }
    static eng::Vec2 screen() { return eng::screenSize(); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    // An index from 0 to n - 1. `n` must not be 0, as n - 1 would wrap round to the largest
    // size_t; callers with a list that may be empty test it first.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }

    eng::Runtime& session_;
    std::mt19937 random_;
    // The initializers give the pointer ids 0 and 1; both fingers start idle.
    Finger fingers_[2] = {{0}, {1}};
    long framesToSceneChange_ = 300;
};

// Reads what follows `word`, already taken from the stream, into `e`. On failure `why` holds the
// message and the result is false. Words left over on the line are not looked at here: readTape
// refuses them.
bool parseEvent(std::istringstream& in, const std::string& word, Event& e, std::string& why) {
    using K = Event::Kind;
    std::string verb;
    if (word == "key") {
        std::string name;
        in >> verb >> name;
        const auto key = eng::keys::fromName(name);
        // The comma operator sets the message and then returns false; the same form is used for
        // the other errors.
        if (!key) return why = "unknown key \"" + cut(name) + "\"", false;
        e.key = *key;
        if (verb == "down") e.kind = K::KeyDown;
        else if (verb == "up") e.kind = K::KeyUp;
        else if (verb == "tap") e.kind = K::KeyTap;
        else return why = "expected key down, up or tap; found \"key " + cut(verb) + "\"", false;
        return true;
    }
    if (word == "pointer") {
        in >> verb >> e.pointer >> e.x >> e.y;
        // One test covers all four reads, because a stream that has failed stays failed.
        if (!in) return why = "expected pointer down|move|up ID X Y", false;
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) return why = "pointer positions must be finite", false;
        if (verb == "down") e.kind = K::PointerDown;
        else if (verb == "move") e.kind = K::PointerMove;
        else if (verb == "up") e.kind = K::PointerUp;
        else return why = "expected pointer down, move or up; found \"pointer " + cut(verb) + "\"", false;
        return true;
    }
    if (word == "load") {
        in >> e.scene;
        if (e.scene.empty()) return why = "load needs a scene name", false;
        e.kind = K::Load;
        return true;
    }
    if (word == "text") {
        in >> verb;
        if (verb == "type") {
            e.kind = K::TextType;
            if (!unquote(in, e.scene)) return why = "text type needs the text in double quotes", false;
        } else if (verb == "erase") {
            e.kind = K::TextErase;
        } else if (verb == "end") {
            e.kind = K::TextEnd;
        } else {
            return why = "expected text type, erase or end; found \"text " + cut(verb) + "\"", false;
        }
        return true;
    }
    return why = "unknown line \"" + cut(word) + "\"", false;
}

}  // namespace

// Stops at the first bad line. Frames are appended and `whole` is not reset, so `tape` must come
// in fresh; after a failure it holds whatever was read up to there. Event lines collect in
// `pending` until a frame line closes them into a Frame.
bool readTape(const std::string& path, Tape& tape, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = path + ": cannot read the recording", false;
    std::string text;
    int n = 0;
    bool header = false;
    Frame pending;
    while (std::getline(in, text)) {
        ++n;
        const std::string where = path + ":" + std::to_string(n) + ": ";
        // Files saved with Windows line ends keep a carriage return after getline, which would
        // make the header comparison fail.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Skipped lines have been counted already, so the numbers in messages match the file.
        // Blank lines and comments may also stand before the header and after the end line.
        if (text.empty() || text[0] == '#') continue;
        if (!header) {
            if (text != kMagic) return error = where + "expected \"" + kMagic + "\" (not an input recording)", false;
            header = true;
            continue;
        }
        if (tape.whole) return error = where + "nothing may follow the end line", false;
        std::istringstream line(text);
        std::string word;
        line >> word;
        std::string why;
        if (word == "seed") {
            // Wider than the seed itself, so that a negative number or 4294967296 is seen and
            // refused before the cast could wrap it.
            long long s = -1;
            line >> s;
            if (!line || s < 0 || s > 0xffffffffLL) why = "seed needs a number from 0 to 4294967295";
            else tape.seed = static_cast<std::uint32_t>(s);
        } else if (word == "scene") {
            line >> tape.scene;
            if (tape.scene.empty()) why = "scene needs a scene name";
        } else if (word == "screen") {
            line >> tape.width >> tape.height;
            if (!line || tape.width < 64 || tape.height < 64 || tape.width > 16384 || tape.height > 16384)
                why = "screen needs a width and height from 64 to 16384";
        } else if (word == "frame") {
            line >> pending.seconds;
            // Written as a negated range so that a NaN, for which every comparison is false, is
            // refused too.
            if (!line || !(pending.seconds > 0 && pending.seconds <= 1)) why = "frame needs a length above 0 and at most 1 s";
            else tape.frames.push_back(std::exchange(pending, {}));
        } else if (word == "end") {
            long count = -1;
            line >> count;
            // The count shows up frames lost or added in the middle of a file that still has its
            // end.
            if (!line || count != static_cast<long>(tape.frames.size()))
                why = "the end line counts " + std::to_string(count) + " frames; the recording holds " +
                      std::to_string(tape.frames.size());
            tape.whole = true;
        } else {
            Event e;
            if (parseEvent(line, word, e, why)) pending.events.push_back(e);
        }
        std::string rest;
        // Runs only if the line was good so far, so the first error found is the one reported.
        if (why.empty() && (line >> rest)) why = "unexpected \"" + cut(rest) + "\" at the end of the line";
        if (!why.empty()) return error = where + why, false;
    }
    // Also reached by a file of nothing but blank lines and comments. A missing end line is no
    // error: `whole` stays false and the frames read are kept, while events after the last frame
    // line are dropped.
    if (!header) return error = path + ": empty; expected \"" + kMagic + "\"", false;
    return true;
}

void apply(eng::Runtime& session, const Event& e) {
    using K = Event::Kind;
    // Null when the world has no widgets module; pointer and text events then do nothing, while
    // keys and loads still work.
    eng::WidgetsModule* ui = session.world().module<eng::WidgetsModule>();
    const eng::Vec2 at(e.x, e.y);
    switch (e.kind) {
        case K::KeyDown: eng::keys::press(e.key); break;
        case K::KeyUp: eng::keys::release(e.key); break;
        case K::KeyTap: eng::keys::tap(e.key); break;
        case K::PointerDown: if (ui) ui->queueDown(at, e.pointer); break;
        case K::PointerMove: if (ui) ui->queueMove(at, e.pointer); break;
        case K::PointerUp: if (ui) ui->queueUp(at, e.pointer); break;
        case K::Load: session.scenes().loadSceneAsync(e.scene); break;
        case K::TextType: if (ui) ui->typeText(e.scene); break;
        case K::TextErase: if (ui) ui->eraseText(); break;
        case K::TextEnd: if (ui) ui->endTextEdit(); break;
    }
}

// If the file cannot be opened, `error` is set, ok() is false and no observer is installed. The
// observers hold `this`, so the recorder must stay in place until its destructor has removed them.
Recorder::Recorder(eng::Runtime& session, const std::string& path, const Tape& header, std::string& error)
    : session_(session) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the recording \"" + path + "\"";
        return;
    }
    std::fprintf(file_, "%s\n# the input of a run, frame by frame (docs/input-recording.md)\nseed %" PRIu32
                        "\nscene %s\nscreen %d %d\n",
                 kMagic, header.seed, header.scene.c_str(), header.width, header.height);
    // Puts the header on disk at once, so a run that dies in its first frame still leaves a
    // readable start.
    std::fflush(file_);
    eng::World& world = session_.world();
    eng::keys::setObserver([this, &world](eng::Key key, eng::keys::KeyChange change) {
        Event e;
        e.key = key;
        using C = eng::keys::KeyChange;
        e.kind = change == C::Down ? Event::Kind::KeyDown : change == C::Up ? Event::Kind::KeyUp : Event::Kind::KeyTap;
        // A tap asked for inside a frame holds the key from the next frame on.
        (change == C::Tap && world.inFrame() ? next_ : pending_).push_back(e);
    });
    if (eng::WidgetsModule* ui = world.module<eng::WidgetsModule>())
        ui->setObserver([this](const eng::PointerInput& in) {
            Event e;
            using P = eng::PointerInput::Kind;
            e.kind = in.kind == P::Down ? Event::Kind::PointerDown
                     : in.kind == P::Up ? Event::Kind::PointerUp
                                        : Event::Kind::PointerMove;
            e.pointer = in.pointerId;
            e.x = in.screen.x;
            e.y = in.screen.y;
            // Goes to this frame's list even while the frame is running: frame() writes the list
            // only afterwards, so input handled inside a frame is saved with it.
            pending_.push_back(e);
        });
}

Recorder::~Recorder() {
    // The observers go first, since they would otherwise call into a destroyed recorder. The
    // session must therefore outlive the recorder.
    eng::keys::setObserver(nullptr);
    if (eng::WidgetsModule* ui = session_.world().module<eng::WidgetsModule>()) ui->setObserver(nullptr);
    if (!file_) return;
    // readTape compares this number with the frame lines it found; three calls of frame() give
    // "end 3".
    std::fprintf(file_, "end %ld\n", frames_);
    std::fclose(file_);
}

void Recorder::load(const std::string& scene) {
    Event e;
    e.kind = Event::Kind::Load;
    e.scene = scene;
    pending_.push_back(e);
}

void Recorder::input(const Event& e) { pending_.push_back(e); }

// Needs an open file; frame() tests that before calling.
void Recorder::write(const Event& e) { std::fprintf(file_, "%s\n", line(e).c_str()); }

void Recorder::frame(float seconds) {
    if (!file_) return;
    // Events come before their frame line because readTape gives a frame the events that precede
    // it.
    for (const Event& e : pending_) write(e);
    std::fprintf(file_, "frame %s\n", number(seconds).c_str());
    std::fflush(file_);
    // Taps asked for during the frame just written become the start of the next one's list, and
    // next_ is left empty.
    pending_ = std::exchange(next_, {});
    ++frames_;
}

int soak(eng::Runtime& session, long frames, float frameTime, std::uint32_t seed, Recorder* recorder) {
    SoakInput input(session, seed ^ 0x9e3779b9u);  // apart from the world's own random source
    // A fifth of the run, but at least one frame and never more than there are: 20000 frames give
    // 4000, 3 give 1. With 0 frames the loop does not run and the warm-up figures stay 0.
    const long warmUp = std::min<long>(frames, std::max<long>(frames / 5, 1));
    long warmKb = 0, warmHeapKb = 0;
    long loads = 0;
    for (long i = 0; i < frames; ++i) {
        for (const Event& e : input.next()) {
            if (e.kind == Event::Kind::Load) {
                // No observer is set for scene changes, so the load is handed over here, ahead of
                // the frame it belongs to.
                if (recorder) recorder->load(e.scene);
                ++loads;
            }
            // Keys and pointers reach the recorder through its observers, as a window's do.
            apply(session, e);
        }
        // The world's frame has to come before the recorder's, or pointer input handled inside it
        // would be written with the following frame.
        session.world().frame(frameTime);
        if (recorder) recorder->frame(frameTime);
        // Measured once, right after the last warm-up frame, so what is loaded on first use does
        // not count as growth.
        if (i + 1 == warmUp) {
            warmKb = residentKb();
            warmHeapKb = heapKb();
        }
    }
    const long endKb = residentKb();
    const long endHeapKb = heapKb();
    std::printf("soak: %ld frames, %ld scene changes asked for, seed %" PRIu32 "\n", frames, loads, seed);
    std::printf("memory: resident %ld kB after the warm-up of %ld frames, %ld kB at the end (%+ld kB); peak %ld kB\n",
                warmKb, warmUp, endKb, endKb - warmKb, peakKb());
    std::printf("heap: %ld kB in use after the warm-up, %ld kB at the end (%+ld kB)\n", warmHeapKb, endHeapKb,
                endHeapKb - warmHeapKb);
    printEndState(session);
    // Growth is reported, not judged: the exit code is 0 whatever the figures say.
    return 0;
}

int replay(eng::Runtime& session, const Tape& tape) {
    // Recorded pointer positions are pixels of this size, so it is set before the first event. The
    // tape's seed and scene are not used here; the session must already be running on them for the
    // run to repeat.
    eng::setScreenSize(eng::Vec2(static_cast<float>(tape.width), static_cast<float>(tape.height)));
    for (const Frame& f : tape.frames) {
        for (const Event& e : f.events) apply(session, e);
        // Uses each frame's own recorded length, not a fixed step, so time advances as it did in
        // the recorded run.
        session.world().frame(f.seconds);
    }
    std::printf("replay: %zu frames%s\n", tape.frames.size(),
                tape.whole ? "" : " (the recording ends without its end line: the run was cut short)");
    printEndState(session);
    return 0;
}

// Plain text meant for comparing two runs. Positions and times are rounded to four decimals, so a
// smaller difference may not show.
void printEndState(eng::Runtime& session) {
    eng::World& world = session.world();
    std::printf("end state: scene \"%s\", frame %lld\n", session.scenes().activeScene().c_str(),
                static_cast<long long>(world.frameIndex()));
    if (Player* p = Player::_Player.get()) {
        const eng::Vec3 at = p->object()->position();
        std::printf("player: at (%.4f, %.4f, %.4f), health %d\n", static_cast<double>(at.x), static_cast<double>(at.y),
                    static_cast<double>(at.z), p->pd.curBlood);
    } else {
        std::printf("player: none in this scene\n");
    }
    // Without this object the line is left out altogether, whereas a missing player is reported.
    if (Gsen* g = Gsen::gse.get())
        std::printf("saved: coins %d, attempts %d, best time %.4f s, revivals %d, name \"%s\", language %d\n", g->Jinbi,
                    g->SenenKfcs, static_cast<double>(g->SenenKftimezk), g->SenenKfFhcs, g->prname.c_str(),
                    static_cast<int>(g->lag));
}

}  // namespace runinput
