// The console's audio command: write the mixed output to a file and check what was heard in it.
//   audio out FILE        from now on the mixed output goes into the WAV file FILE
//   audio expect CLIP     CLIP was started since then and is heard in the output: the 0.3 s after
//                         its last start (as far as it is mixed) are louder than silence
//   audio silent CLIP     CLIP was started, and the output after it is silent (muted)
//   audio heard SECONDS   the last SECONDS of the output are louder than silence (a place's loop
//                         near the listener)
//   audio quiet SECONDS   the last SECONDS of the output are silent (RMS under 0.001)
//   audio print           one line per sound started: where in the output, clip, object
//   audio playing         one line per voice sounding now: seconds played, bus, clip, object
//                         (on any output: the page's tests watch the music go on)
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/Audio.h"
#include "console/Console.h"
#include "core/World.h"

namespace eng {

namespace {
AudioSystem& systemOf(Console& c) {
    AudioSystem* s = c.world().module<AudioSystem>();
    if (!s) throw ScriptError("audio: this world has no sound");
    return *s;
}

/// The RMS level (0..1) of the kept mixed output between two times, both channels.
double level(const AudioSystem& s, double from, double to) {
    const auto& m = s.mixed();
    const std::size_t a = std::min(m.size(), static_cast<std::size_t>(std::max(0.0, from) * s.sampleRate()) * 2);
    const std::size_t b = std::min(m.size(), static_cast<std::size_t>(std::max(0.0, to) * s.sampleRate()) * 2);
    if (b <= a) return 0.0;
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i) sum += double(m[i]) * m[i];
    return std::sqrt(sum / double(b - a)) / 32768.0;
}
}  // namespace

void installAudioConsole(Console& console) {
    console.addCommand("audio", [](Console& c, CommandArgs& args) {
        AudioSystem& s = systemOf(c);
        if (args.accept("out")) {
            const std::string file = args.word("a WAV file");
            args.end();
            s.keepMixed(true);
            if (!s.openFileOutput(file)) throw ScriptError("audio out: the mixed output cannot be written to \"" + file + "\"");
        } else if (args.accept("expect")) {
            const std::string clip = args.word("a clip path");
            args.end();
            if (s.output() != AudioSystem::Output::File) throw ScriptError("audio expect: no `audio out` before it");
            const AudioSystem::Started* last = nullptr;
            for (const auto& st : s.started())
                if (st.clip == clip) last = &st;
            if (!last) throw ScriptError("audio expect: expected \"" + clip + "\" to have been played; it was not");
            const double l = level(s, last->at, last->at + 0.3);
            if (l < 1e-3) {
                char why[160];
                std::snprintf(why, sizeof why, "; it was started at %.3f s but the output there is silent (RMS %.5f)",
                              last->at, l);
                throw ScriptError("audio expect: expected \"" + clip + "\" to be heard" + why);
            }
        } else if (args.accept("silent")) {
            const std::string clip = args.word("a clip path");
            args.end();
            if (s.output() != AudioSystem::Output::File) throw ScriptError("audio silent: no `audio out` before it");
            const AudioSystem::Started* last = nullptr;
            for (const auto& st : s.started())
                if (st.clip == clip) last = &st;
            if (!last) throw ScriptError("audio silent: expected \"" + clip + "\" to have been played; it was not");
            if (const double l = level(s, last->at, last->at + 0.3); l >= 1e-3)
                throw ScriptError("audio silent: expected silence after \"" + clip + "\"; the output has RMS " +
                                  std::to_string(l));
        } else if (bool heard = args.accept("heard"); heard || args.accept("quiet")) {
            const double seconds = args.number("seconds");
            args.end();
            const char* name = heard ? "audio heard" : "audio quiet";
            if (s.output() != AudioSystem::Output::File) throw ScriptError(std::string(name) + ": no `audio out` before it");
            if (!(seconds > 0.0) || seconds > s.mixedSeconds())
                throw ScriptError(std::string(name) + ": expected a time within the " + std::to_string(s.mixedSeconds()) +
                                  " s mixed so far, not " + std::to_string(seconds));
            const double to = s.mixedSeconds(), l = level(s, to - seconds, to);
            if ((l >= 1e-3) != heard) {
                char why[160];
                std::snprintf(why, sizeof why, "%s: expected the last %.2f s of the output to be %s; its RMS is %.5f", name,
                              seconds, heard ? "heard" : "silent", l);
                throw ScriptError(why);
            }
        } else if (args.accept("print")) {
            args.end();
            for (const auto& st : s.started()) {
                char line[64];
                std::snprintf(line, sizeof line, "%8.3f s  ", st.at);
                c.print(line + st.clip + "  " + st.who);
            }
        } else if (args.accept("playing")) {
            args.end();
            static const char* const buses[] = {"Music", "Effects", "Interface"};
            for (const auto& p : s.playing()) {
                char line[64];
                std::snprintf(line, sizeof line, "%8.3f s  %-9s  ", p.seconds, buses[static_cast<int>(p.bus)]);
                c.print(line + p.clip + "  " + p.who);
            }
        } else {
            throw ScriptError("audio: expected out FILE, expect CLIP, silent CLIP, heard SECONDS, quiet SECONDS, print or playing");
        }
    });
}

}  // namespace eng
