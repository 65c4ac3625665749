// sounds: makes the game's sounds at build time by synthesis, as Ogg Vorbis files
// (libvorbisenc): the effects and the click mono at 44.1 kHz, the tunes and stings stereo or mono
// at 32 or 44.1 kHz.
//
//   sounds --out DIR
//
// Instruments of our own: a plucked string (a delay line that loses its highs, like a zither or
// a lute), a bowed string (a bright tone with vibrato and a slow bow), a bamboo flute (a soft
// tone with breath), gongs and bells (inharmonic partials), a woodblock and a drum. The tunes
// keep to the five-note scale (C D E G A and its modes) and loop without a seam: each is made
// longer than its loop and what rings past the end is laid back over its start.
//
// Levels: every file is set to a loudness (the RMS of its loud part: 50 ms windows within 30 dB
// of the loudest) and its peak is kept under a ceiling, then both are measured again on what the
// file holds (an Ogg file decoded again with the game's decoder, stb_vorbis; where the codec
// moved a level the file is made again with its gain corrected); a file outside its
// range, or an Ogg file that decodes to another length than was made (the loop would drift),
// fails the build. DIR/levels.txt lists each file's peak and loudness.
//   effects, interface: loudness -18 dBFS within 2 dB; peak at most -1 dBFS
//   music:              loudness -21 dBFS within 2 dB; peak at most -3 dBFS
//
// The places' loops (ambient/: fire, fountain, pond water) are effects, mono at 22.05 kHz and low
// quality (they are long and quiet in the game: their sources turn them down). Each is made
// longer than its loop and its tail is crossfaded (equal power) over its start, so it has no
// seam; the decoded file is measured at the seam as well and fails the build when the step from
// its last sample to its first is larger than the file's own steps (its 99.9th percentile) or
// the level either side of the seam (50 ms) differs by more than 3 dB.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "OggVorbis.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;       // effects
constexpr int kMusicRate = 32000;  // music (stereo)
constexpr int kLoopRate = 22050;   // the places' loops

struct Rng {
    std::uint32_t s;
    explicit Rng(std::uint32_t seed) : s(seed ? seed : 1u) {}
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uniform() { return (next() >> 8) / double(1u << 24); }
    double noise() { return uniform() * 2.0 - 1.0; }
    int pick(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

using Buffer = std::vector<double>;

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A one-pole low-pass, cut at `hz`.
struct LowPass {
    double a = 0, y = 0;
    LowPass(double hz, int rate) : a(1.0 - std::exp(-2.0 * kPi * hz / rate)) {}
    double operator()(double x) { return y += a * (x - y); }
};

// A two-pole resonant band-pass (for woodblocks and whooshes).
struct BandPass {
    double b0 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void set(double hz, double q, int rate) {
        const double w = 2.0 * kPi * hz / rate, alpha = std::sin(w) / (2.0 * q), n = 1.0 + alpha;
        b0 = alpha / n;
        a1 = -2.0 * std::cos(w) / n;
        a2 = (1.0 - alpha) / n;
    }
    double operator()(double x) {
        const double y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// ---- instruments: each adds one note into `out` from sample `at` ----------------------------

// A plucked string: a noise burst circling a delay line that averages neighbours (it loses its
// highs as it rings); `bright` 0..1 is how hard it is plucked.
void pluck(Buffer& out, std::size_t at, int rate, double hz, double seconds, double gain, double bright, Rng& rng) {
    const std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(rate / hz));
    std::vector<double> line(period);
    LowPass soft(1500.0 + 6000.0 * bright, rate);
    for (auto& v : line) v = soft(rng.noise());
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    const double damp = 0.4985 + 0.0012 * bright;
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const std::size_t j = (i + 1) % period;
        const double v = line[i];
        line[i] = damp * (line[i] + line[j]);
        i = j;
        const double release = k + rate / 50 > n ? double(n - k) / (rate / 50) : 1.0;
        const double attack = std::min(1.0, k / (0.002 * rate));
        out[at + k] += gain * v * release * attack;
    }
}

// A bowed string: a bright tone (harmonics falling as 1/n) with vibrato, a slow bow and a
// warm filter.
void bowed(Buffer& out, std::size_t at, int rate, double hz, double seconds, double gain, Rng& rng) {
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    LowPass warm(2200.0, rate), warm2(3000.0, rate);
    double phase = 0;
    const double vibRate = 5.2 + rng.uniform() * 0.6;
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double t = double(k) / rate;
        const double vib = 1.0 + 0.006 * std::sin(2 * kPi * vibRate * t) * std::min(1.0, t / 0.25);
        phase += hz * vib / rate;
        double v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(2 * kPi * h * phase) / h;
        v += 0.02 * rng.noise();
        const double env = std::min(1.0, t / 0.12) * std::min(1.0, (seconds - t) / 0.15);
        out[at + k] += gain * warm2(warm(v)) * env;
    }
}

// A bamboo flute: a soft tone (a few harmonics), breath, and vibrato that grows.
void flute(Buffer& out, std::size_t at, int rate, double hz, double seconds, double gain, Rng& rng) {
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    LowPass breath(3000.0, rate);
    double phase = 0;
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double t = double(k) / rate;
        phase += hz * (1.0 + 0.004 * std::sin(2 * kPi * 5.0 * t) * std::min(1.0, t / 0.4)) / rate;
        const double v = std::sin(2 * kPi * phase) + 0.25 * std::sin(4 * kPi * phase) + 0.08 * std::sin(6 * kPi * phase) +
                         0.12 * breath(rng.noise());
        const double env = std::min(1.0, t / 0.06) * std::min(1.0, (seconds - t) / 0.1);
        out[at + k] += gain * v * env;
    }
}

// A gong or bell: inharmonic partials, each dying at its own rate, the pitch sagging a little.
void gong(Buffer& out, std::size_t at, int rate, double hz, double seconds, double gain, bool bell, Rng& rng) {
    static const double gongRatios[] = {1.0, 1.47, 1.98, 2.44, 2.9, 3.57, 4.1};
    static const double bellRatios[] = {1.0, 2.0, 2.76, 5.4, 8.93};
    const double* ratios = bell ? bellRatios : gongRatios;
    const int count = bell ? 5 : 7;
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    LowPass rumble(400.0, rate);
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double t = double(k) / rate;
        const double sag = bell ? 1.0 : 1.0 - 0.015 * (1.0 - std::exp(-t * 2.0));
        double v = 0;
        for (int p = 0; p < count; ++p) {
            const double decay = std::exp(-t * (bell ? 1.6 + p * 1.2 : 0.9 + p * 0.8) * (3.0 / seconds));
            const double swell = bell ? 1.0 : std::min(1.0, t / (0.01 + 0.04 * p));
            v += std::sin(2 * kPi * hz * ratios[p] * sag * t) * decay * swell / (1.0 + p * 0.6);
        }
        if (!bell) v += 0.3 * rumble(rng.noise()) * std::exp(-t * 3.0);
        const double attack = std::min(1.0, t / 0.003), release = std::min(1.0, (seconds - t) / 0.05);
        out[at + k] += gain * v * attack * release;
    }
}

// A woodblock: a ringing band of noise and a short tone.
void woodblock(Buffer& out, std::size_t at, int rate, double hz, double gain, Rng& rng) {
    BandPass body;
    body.set(hz, 18.0, rate);
    const std::size_t n = static_cast<std::size_t>(0.12 * rate);
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double t = double(k) / rate;
        const double click = k < static_cast<std::size_t>(rate / 500) ? rng.noise() : 0.0;
        const double v = body(click * 6.0) + 0.5 * std::sin(2 * kPi * hz * t) * std::exp(-t * 60.0);
        out[at + k] += gain * v * std::min(1.0, t / 0.0008) * std::min(1.0, (0.12 - t) / 0.01);
    }
}

// A drum: a low tone falling in pitch and a thump of noise.
void drum(Buffer& out, std::size_t at, int rate, double hz, double seconds, double gain, Rng& rng) {
    LowPass thump(900.0, rate);
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    double phase = 0;
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double t = double(k) / rate;
        phase += hz * (1.0 + 0.8 * std::exp(-t * 30.0)) / rate;
        const double v = std::sin(2 * kPi * phase) * std::exp(-t * 8.0 / seconds) + 0.5 * thump(rng.noise()) * std::exp(-t * 40.0);
        out[at + k] += gain * v * std::min(1.0, t / 0.001) * std::min(1.0, (seconds - t) / 0.02);
    }
}

// Swept noise: a whoosh from `fromHz` to `toHz`.
void whoosh(Buffer& out, std::size_t at, int rate, double fromHz, double toHz, double seconds, double gain, Rng& rng) {
    BandPass band;
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double u = double(k) / n;
        band.set(fromHz * std::pow(toHz / fromHz, u), 2.5, rate);
        const double env = std::sin(kPi * std::pow(u, 0.6));
        out[at + k] += gain * band(rng.noise()) * env * 3.0;
    }
}

void tone(Buffer& out, std::size_t at, int rate, double fromHz, double toHz, double seconds, double gain, double decay) {
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    double phase = 0;
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double u = double(k) / n;
        phase += (fromHz + (toHz - fromHz) * u) / rate;
        const double env = std::min(1.0, u * seconds / 0.004) * std::exp(-u * decay) * std::min(1.0, (1.0 - u) * seconds / 0.01);
        out[at + k] += gain * (std::sin(2 * kPi * phase) + 0.3 * std::sin(4 * kPi * phase)) * env;
    }
}

std::size_t at(double seconds, int rate) { return static_cast<std::size_t>(seconds * rate); }

// ---- the effects ------------------------------------------------------------------------------

struct Effect {
    const char* name;
    double seconds;
    std::function<void(Buffer&, Rng&)> make;
};

const double kPenta[] = {0, 2, 4, 7, 9};  // C D E G A
double pentaNote(int base, int degree) {
    const int octave = degree >= 0 ? degree / 5 : (degree - 4) / 5;
    return base + 12 * octave + kPenta[degree - octave * 5];
}

std::vector<Effect> effects() {
    const int r = kRate;
    return {
        {"ui/click.ogg", 0.12, [r](Buffer& b, Rng& g) { woodblock(b, 0, r, 1350.0, 1.0, g); }},
        {"sfx/attack.ogg", 0.32, [r](Buffer& b, Rng& g) {
             whoosh(b, 0, r, 500.0, 3200.0, 0.26, 0.9, g);
             gong(b, at(0.08, r), r, 1760.0, 0.24, 0.25, true, g);
         }},
        {"sfx/hit.ogg", 0.3, [r](Buffer& b, Rng& g) {
             drum(b, 0, r, 70.0, 0.28, 1.0, g);
             whoosh(b, 0, r, 1800.0, 600.0, 0.08, 0.6, g);
         }},
        {"sfx/shield.ogg", 0.6, [r](Buffer& b, Rng& g) {
             gong(b, 0, r, 880.0, 0.6, 0.6, true, g);
             gong(b, at(0.03, r), r, 1318.5, 0.55, 0.4, true, g);
         }},
        {"sfx/jump.ogg", 0.22, [r](Buffer& b, Rng& g) {
             tone(b, 0, r, 420.0, 860.0, 0.2, 0.8, 2.0);
             whoosh(b, 0, r, 800.0, 2000.0, 0.18, 0.25, g);
         }},
        {"sfx/land.ogg", 0.14, [r](Buffer& b, Rng& g) { drum(b, 0, r, 95.0, 0.13, 0.9, g); }},
        {"sfx/pickup.ogg", 0.7, [r](Buffer& b, Rng& g) {
             const int steps[] = {0, 1, 2, 4, 5};
             for (int i = 0; i < 5; ++i) pluck(b, at(i * 0.07, r), r, midiHz(pentaNote(74, steps[i])), 0.7 - i * 0.07, 0.5, 0.8, g);
         }},
        {"sfx/drink.ogg", 0.6, [r](Buffer& b, Rng& g) {
             for (int i = 0; i < 7; ++i) tone(b, at(i * 0.075, r), r, 500.0 + g.uniform() * 400.0, 900.0 + g.uniform() * 500.0, 0.06, 0.5, 3.0);
             bowed(b, at(0.2, r), r, midiHz(pentaNote(72, 4)), 0.38, 0.25, g);
         }},
        {"sfx/lightning_warn.ogg", 0.9, [r](Buffer& b, Rng& g) {
             BandPass band;
             const std::size_t n = at(0.9, r);
             for (std::size_t k = 0; k < n; ++k) {
                 const double u = double(k) / n;
                 band.set(900.0 + 3000.0 * u, 4.0, r);
                 const double crackle = g.uniform() < 0.02 + 0.2 * u ? g.noise() * 4.0 : 0.0;
                 b[k] += band(g.noise() * 0.5 + crackle) * u * std::min(1.0, (1.0 - u) * 40.0);
             }
         }},
        {"sfx/lightning.ogg", 1.4, [r](Buffer& b, Rng& g) {
             LowPass rumble(180.0, r), rumble2(240.0, r);
             const std::size_t n = at(1.4, r);
             for (std::size_t k = 0; k < n; ++k) {
                 const double t = double(k) / r;
                 const double crack = g.noise() * std::exp(-t * 25.0);
                 const double roll = rumble2(rumble(g.noise())) * 6.0 * std::exp(-t * 2.2) * std::min(1.0, t / 0.05);
                 b[k] += (crack + roll) * std::min(1.0, (1.4 - t) / 0.05);
             }
         }},
        {"sfx/boss_windup.ogg", 0.9, [r](Buffer& b, Rng& g) {
             Buffer swell(at(0.9, r));
             gong(swell, 0, r, 98.0, 0.9, 1.0, false, g);
             for (std::size_t k = 0; k < swell.size(); ++k) b[k] += swell[swell.size() - 1 - k] * std::min(1.0, double(k) / 200.0);
             drum(b, at(0.75, r), r, 60.0, 0.15, 0.7, g);
         }},
        {"sfx/boss_shot.ogg", 0.18, [r](Buffer& b, Rng& g) {
             tone(b, 0, r, 1400.0, 500.0, 0.16, 0.7, 3.0);
             whoosh(b, 0, r, 3000.0, 1200.0, 0.12, 0.2, g);
         }},
        {"sfx/boss_fall.ogg", 2.8, [r](Buffer& b, Rng& g) {
             gong(b, 0, r, 73.4, 2.8, 1.0, false, g);
             drum(b, 0, r, 55.0, 0.6, 0.8, g);
         }},
        {"sfx/loading.ogg", 1.2, [r](Buffer& b, Rng& g) {
             const int steps[] = {0, 2, 4, 2, 5};
             for (int i = 0; i < 5; ++i) pluck(b, at(i * 0.12, r), r, midiHz(pentaNote(67, steps[i])), 0.6, 0.45, 0.5, g);
         }},
        {"music/victory.ogg", 3.2, [r](Buffer& b, Rng& g) {
             const int steps[] = {0, 1, 2, 3, 4, 5, 7};
             for (int i = 0; i < 7; ++i) pluck(b, at(i * 0.09, r), r, midiHz(pentaNote(67, steps[i])), 1.4, 0.4, 0.8, g);
             flute(b, at(0.63, r), r, midiHz(pentaNote(79, 2)), 1.6, 0.35, g);
             gong(b, at(0.63, r), r, 196.0, 2.5, 0.45, false, g);
         }},
        {"music/defeat.ogg", 3.2, [r](Buffer& b, Rng& g) {
             const int steps[] = {4, 3, 2, 0};
             for (int i = 0; i < 4; ++i) bowed(b, at(i * 0.55, r), r, midiHz(pentaNote(57, steps[i])), i == 3 ? 1.0 : 0.6, 0.5, g);
             gong(b, at(1.65, r), r, 82.4, 1.5, 0.5, false, g);
         }},
    };
}

// ---- the places' loops ------------------------------------------------------------------------

struct Loop {
    const char* name;
    double seconds;  // the loop's length
    std::function<void(Buffer&, Rng&)> make;  // fills the buffer, a second longer than the loop
};

constexpr double kLoopOverlap = 0.5;  // seconds of the tail crossfaded over the start

// A pitched drop: a short sine rising quickly (a drip into water), soft at both ends.
void drip(Buffer& out, std::size_t at, int rate, double fromHz, double toHz, double seconds, double gain) {
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    double phase = 0;
    for (std::size_t k = 0; k < n && at + k < out.size(); ++k) {
        const double u = double(k) / n;
        phase += (fromHz + (toHz - fromHz) * std::sqrt(u)) / rate;
        out[at + k] += gain * std::sin(2 * kPi * phase) * std::sin(kPi * u) * std::exp(-u * 3.0);
    }
}

std::vector<Loop> loops() {
    const int r = kLoopRate;
    return {
        // A brazier: the low roar of the flame flickering, and crackles of wood (sharp bands of
        // noise that die in milliseconds) with now and then a deeper pop.
        {"ambient/fire.ogg", 4.0, [r](Buffer& b, Rng& g) {
             LowPass roar(320.0, r), roar2(500.0, r), flickerSmooth(6.0, r);
             BandPass crackle, pop;
             crackle.set(2600.0, 1.6, r);
             pop.set(700.0, 3.0, r);
             double crackleEnv = 0, popEnv = 0, flame = 0.5;
             for (std::size_t k = 0; k < b.size(); ++k) {
                 if (g.uniform() < 8.0 / r) flame = g.uniform();  // the flame's next height, reached smoothly
                 const double flicker = 0.75 + 0.5 * flickerSmooth(flame);
                 if (g.uniform() < 30.0 / r) crackleEnv = 0.4 + 0.6 * g.uniform();
                 if (g.uniform() < 1.5 / r) popEnv = 1.0;
                 crackleEnv *= std::exp(-1.0 / (0.004 * r));
                 popEnv *= std::exp(-1.0 / (0.02 * r));
                 b[k] += 2.2 * roar2(roar(g.noise())) * flicker + 1.4 * crackle(g.noise()) * crackleEnv +
                         1.2 * pop(g.noise()) * popEnv;
             }
         }},
        // A fountain: water falling on water, a bright rush, with drops in the highs.
        {"ambient/fountain.ogg", 3.0, [r](Buffer& b, Rng& g) {
             BandPass rush, hiss;
             rush.set(1100.0, 0.7, r);
             hiss.set(4200.0, 1.2, r);
             LowPass swell(3.0, r);
             for (std::size_t k = 0; k < b.size(); ++k) {
                 const double gust = 0.8 + 0.4 * swell(g.noise());
                 b[k] += (1.3 * rush(g.noise()) + 0.5 * hiss(g.noise())) * gust;
             }
             for (std::size_t at = 0; at + r / 10 < b.size(); at += static_cast<std::size_t>(r * (0.02 + 0.05 * g.uniform())))
                 drip(b, at, r, 1400.0 + 2600.0 * g.uniform(), 2800.0 + 3000.0 * g.uniform(), 0.02 + 0.02 * g.uniform(),
                      0.06 + 0.08 * g.uniform());
         }},
        // The lotus pond: still water lapping at the stones (a low wash that swells and ebbs
        // twice in the loop) and a few soft drops.
        {"ambient/pond.ogg", 6.0, [r](Buffer& b, Rng& g) {
             LowPass wash(450.0, r), wash2(700.0, r);
             for (std::size_t k = 0; k < b.size(); ++k) {
                 const double t = double(k) / r;
                 const double lap = 0.55 + 0.45 * std::sin(2 * kPi * t / 3.0) * std::sin(2 * kPi * t / 3.0);
                 b[k] += 2.4 * wash2(wash(g.noise())) * lap;
             }
             const double drops[] = {0.7, 2.1, 2.6, 4.3, 5.5};
             for (double t : drops)
                 drip(b, at(t, r), r, 380.0 + 200.0 * g.uniform(), 900.0 + 400.0 * g.uniform(), 0.06, 0.25);
         }},
    };
}

// The seam of a loop: the step from its last sample to its first against the file's own steps,
// and the level of the 50 ms either side of it.
struct Seam {
    double step = 0, usualStep = 0, levelDb = 0;
};

Seam measureSeam(const Buffer& b, int rate) {
    Seam s;
    if (b.size() < 4) return s;
    std::vector<double> steps(b.size() - 1);
    for (std::size_t k = 1; k < b.size(); ++k) steps[k - 1] = std::fabs(b[k] - b[k - 1]);
    const std::size_t q = steps.size() * 999 / 1000;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(q), steps.end());
    s.usualStep = steps[q];
    s.step = std::fabs(b.front() - b.back());
    const std::size_t win = std::min(b.size() / 2, static_cast<std::size_t>(0.05 * rate));
    double before = 0, after = 0;
    for (std::size_t k = 0; k < win; ++k) {
        after += b[k] * b[k];
        before += b[b.size() - 1 - k] * b[b.size() - 1 - k];
    }
    s.levelDb = 10.0 * std::log10((after + 1e-12) / (before + 1e-12));
    return s;
}

// ---- the tunes --------------------------------------------------------------------------------

struct Tune {
    const char* name;
    std::uint32_t seed;
    int base;         // midi note of the scale's first degree
    double bpm;
    int lead;         // 0 flute, 1 bowed, 2 plucked
    bool drums;
};

// Eight bars of four beats: a phrase A, its answer A', a phrase B and A again, over a plucked
// bass on the roots, woodblocks on the beats (and drums in the stages).
void makeTune(const Tune& t, Buffer& left, Buffer& right, std::size_t& loopFrames) {
    const int r = kMusicRate;
    Rng g(t.seed);
    const double beat = 60.0 / t.bpm;
    const int bars = 8;
    loopFrames = static_cast<std::size_t>(bars * 4 * beat * r);
    const std::size_t total = loopFrames + static_cast<std::size_t>(3.0 * r);  // the tail that wraps round
    Buffer lead(total), bass(total), perc(total), pad(total);

    // Two phrases of eight notes (degrees of the scale, lengths in half beats).
    auto phrase = [&](int start) {
        std::vector<std::pair<int, int>> notes;
        int degree = start, used = 0;
        while (used < 16) {
            const int len = std::min(16 - used, 1 + g.pick(3) + (g.pick(4) == 0 ? 2 : 0));
            notes.push_back({degree, len});
            used += len;
            degree = std::clamp(degree + g.pick(5) - 2, 0, 9);
        }
        notes.back().first = start;  // the phrase comes home
        return notes;
    };
    const auto a = phrase(5), b = phrase(7);
    std::vector<std::pair<int, int>> melody;
    for (auto* p : {&a, &a, &b, &a})
        for (auto n : *p) melody.push_back(n);
    melody[melody.size() / 4 * 2 - 1].first = 4;  // the answer ends a step lower
    double when = 0;
    for (auto [degree, len] : melody) {
        const double hz = midiHz(pentaNote(t.base + 12, degree)), seconds = len * beat / 2;
        const std::size_t s = at(when, r);
        if (t.lead == 0) flute(lead, s, r, hz, seconds * 0.95, 0.35, g);
        else if (t.lead == 1) bowed(lead, s, r, hz, seconds * 0.95, 0.4, g);
        else pluck(lead, s, r, hz, seconds + 0.8, 0.45, 0.7, g);
        when += seconds;
    }
    // The bass: the root and the fifth on each bar's beats 1 and 3.
    const int roots[] = {0, 0, 3, 0, 4, 3, 0, 0};
    for (int bar = 0; bar < bars; ++bar)
        for (int half = 0; half < 2; ++half) {
            const double hz = midiHz(pentaNote(t.base - 12, roots[bar] + half * 3));
            pluck(bass, at((bar * 4 + half * 2) * beat, r), r, hz, 2 * beat + 0.6, 0.5, 0.35, g);
        }
    // A drone of two bowed notes under the B phrase.
    bowed(pad, at(16 * beat, r), r, midiHz(pentaNote(t.base, 0)), 8 * beat, 0.18, g);
    bowed(pad, at(16 * beat, r), r, midiHz(pentaNote(t.base, 3)), 8 * beat, 0.12, g);
    for (int i = 0; i < bars * 4; ++i) {
        woodblock(perc, at(i * beat, r), r, i % 4 == 0 ? 1100.0 : 1500.0, i % 4 == 0 ? 0.35 : 0.2, g);
        if (t.drums && (i % 4 == 0 || i % 4 == 2)) drum(perc, at(i * beat, r), r, 80.0, 0.4, 0.55, g);
        if (t.drums && i % 8 == 7) woodblock(perc, at((i + 0.5) * beat, r), r, 1700.0, 0.18, g);
    }
    if (t.drums) gong(perc, 0, r, 110.0, 2.5, 0.25, false, g);

    // Placed left to right: the lead a little left, the bass centred, the drone wide, the
    // percussion a little right; a short echo between the sides.
    left.assign(total, 0.0);
    right.assign(total, 0.0);
    const std::size_t echo = at(0.23, r);
    for (std::size_t k = 0; k < total; ++k) {
        left[k] = 0.56 * lead[k] + 0.5 * bass[k] + 0.6 * pad[k] + 0.44 * perc[k];
        right[k] = 0.5 * lead[k] + 0.5 * bass[k] + 0.5 * pad[k] + 0.56 * perc[k];
        if (k >= echo) {
            left[k] += 0.22 * right[k - echo];
            right[k] += 0.22 * left[k - echo];
        }
    }
    // What rings past the loop's end lies over its start: the loop has no seam.
    for (std::size_t k = loopFrames; k < total; ++k) {
        left[k - loopFrames] += left[k];
        right[k - loopFrames] += right[k];
    }
    left.resize(loopFrames);
    right.resize(loopFrames);
}

// ---- levels -----------------------------------------------------------------------------------

struct Levels {
    double peakDb = -120, loudnessDb = -120;
};

double toDb(double v) { return v > 1e-9 ? 20.0 * std::log10(v) : -180.0; }

// The peak, and the RMS of the 50 ms windows within 30 dB of the loudest one.
Levels measure(const std::vector<const Buffer*>& channels, int rate) {
    Levels l;
    double peak = 0;
    const std::size_t n = channels[0]->size(), win = static_cast<std::size_t>(0.05 * rate);
    std::vector<double> windows;
    for (std::size_t s = 0; s < n; s += win) {
        double sum = 0;
        std::size_t count = 0;
        for (const Buffer* c : channels)
            for (std::size_t k = s; k < std::min(n, s + win); ++k) {
                sum += (*c)[k] * (*c)[k];
                peak = std::max(peak, std::fabs((*c)[k]));
                ++count;
            }
        windows.push_back(count ? sum / count : 0.0);
    }
    const double loudest = *std::max_element(windows.begin(), windows.end());
    double sum = 0;
    int used = 0;
    for (double w : windows)
        if (w >= loudest * 1e-3) {
            sum += w;
            ++used;
        }
    l.peakDb = toDb(peak);
    l.loudnessDb = toDb(std::sqrt(sum / std::max(1, used)));
    return l;
}

struct Range {
    double loudness, tolerance, ceiling;
};

// Sets the loudness, then keeps the peak under the ceiling with a soft knee (a gentle limiter
// that only touches the few loudest samples), and measures again.
Levels level(std::vector<Buffer*> channels, int rate, const Range& range) {
    std::vector<const Buffer*> view(channels.begin(), channels.end());
    for (int pass = 0; pass < 4; ++pass) {
        const Levels l = measure(view, rate);
        const double gain = std::pow(10.0, (range.loudness - l.loudnessDb) / 20.0);
        const double ceiling = std::pow(10.0, range.ceiling / 20.0), knee = ceiling * 0.7;
        for (Buffer* c : channels)
            for (double& v : *c) {
                v *= gain;
                const double a = std::fabs(v);
                if (a > knee) v = std::copysign(knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee)), v);
            }
    }
    return measure(view, rate);
}

// Writes the Ogg Vorbis file and returns the levels of what it holds: the file is decoded again
// and measured; where the codec lifted the peak over the ceiling or moved the loudness by more
// than half a decibel (noise loses some of its energy) the file is made again with the gain
// corrected, the peak kept under the ceiling. Fails (a line on stderr) when the file cannot be written or decodes to
// another length.
bool write(const std::string& file, const std::vector<Buffer*>& channels, int rate, const Range& range, Levels& held,
           float quality = -1.0f, Buffer* decodedFirst = nullptr) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    if (quality < -0.1f) quality = channels.size() == 2 ? 0.3f : 0.6f;  // noise (thunder, whooshes) keeps its level from 0.6 on
    double gain = 1.0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<std::vector<float>> samples;
        for (const Buffer* c : channels) {
            samples.emplace_back(c->size());
            for (std::size_t k = 0; k < c->size(); ++k) samples.back()[k] = static_cast<float>((*c)[k] * gain);
        }
        std::vector<const std::vector<float>*> view;
        for (const auto& c : samples) view.push_back(&c);
        std::string error;
        if (!sound_tools::writeOggVorbis(file, view, rate, quality, error)) {
            std::fprintf(stderr, "sounds: %s\n", error.c_str());
            return false;
        }
        int gotChannels = 0, gotRate = 0;
        short* decoded = nullptr;
        const int frames = stb_vorbis_decode_filename(file.c_str(), &gotChannels, &gotRate, &decoded);
        if (frames < 0 || !decoded) {
            std::fprintf(stderr, "sounds: %s does not decode again\n", file.c_str());
            return false;
        }
        std::vector<Buffer> back(static_cast<std::size_t>(gotChannels), Buffer(static_cast<std::size_t>(frames)));
        for (int k = 0; k < frames; ++k)
            for (int c = 0; c < gotChannels; ++c) back[c][k] = decoded[k * gotChannels + c] / 32768.0;
        std::free(decoded);
        if (static_cast<std::size_t>(frames) != channels[0]->size() || gotChannels != static_cast<int>(channels.size()) ||
            gotRate != rate) {
            std::fprintf(stderr, "sounds: %s decodes to %d frames of %d channels at %d Hz, not %zu of %zu at %d\n",
                         file.c_str(), frames, gotChannels, gotRate, channels[0]->size(), channels.size(), rate);
            return false;
        }
        std::vector<const Buffer*> backView;
        for (const auto& c : back) backView.push_back(&c);
        held = measure(backView, rate);
        if (decodedFirst) *decodedFirst = back[0];
        const double lift = range.loudness - held.loudnessDb, room = range.ceiling - 0.1 - held.peakDb;
        if (held.peakDb <= range.ceiling && std::fabs(lift) <= 0.5) return true;
        gain *= std::pow(10.0, std::min(lift, room) / 20.0);
    }
    return true;  // still over: the range check says so
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--out" && i + 1 < argc) outDir = argv[++i];
    if (outDir.empty()) {
        std::fprintf(stderr, "usage: sounds --out DIR\n");
        return 2;
    }
    const Range effectRange{-18.0, 2.0, -1.0}, musicRange{-21.0, 2.0, -3.0};
    std::string report = "# file  peak dBFS  loudness dBFS (RMS of the loud part)\n";
    bool ok = true;
    auto check = [&](const std::string& name, const Levels& l, const Range& range) {
        char line[160];
        std::snprintf(line, sizeof line, "%-24s %7.2f %7.2f\n", name.c_str(), l.peakDb, l.loudnessDb);
        report += line;
        if (l.peakDb > range.ceiling + 0.01 || std::fabs(l.loudnessDb - range.loudness) > range.tolerance) {
            std::fprintf(stderr, "sounds: %s is outside its range (peak %.2f dBFS, at most %.1f; loudness %.2f dBFS, %.1f within %.1f)\n",
                         name.c_str(), l.peakDb, range.ceiling, l.loudnessDb, range.loudness, range.tolerance);
            ok = false;
        }
    };
    std::uint32_t seed = 1;
    for (const Effect& e : effects()) {
        Buffer b(static_cast<std::size_t>(e.seconds * kRate));
        Rng g(seed++ * 2654435761u);
        e.make(b, g);
        // No click at either end: a short fade in and out.
        const std::size_t fadeIn = kRate / 1000, fadeOut = kRate / 200;
        for (std::size_t k = 0; k < fadeIn && k < b.size(); ++k) b[k] *= double(k) / fadeIn;
        for (std::size_t k = 0; k < fadeOut && k < b.size(); ++k) b[b.size() - 1 - k] *= double(k) / fadeOut;
        const bool sting = std::string(e.name).rfind("music/", 0) == 0;
        const Range& range = sting ? musicRange : effectRange;
        level({&b}, kRate, range);
        Levels held;
        ok = write(outDir + "/" + e.name, {&b}, kRate, range, held) && ok;
        check(e.name, held, range);
    }
    for (const Loop& l : loops()) {
        const std::size_t n = static_cast<std::size_t>(l.seconds * kLoopRate), overlap = at(kLoopOverlap, kLoopRate);
        Buffer b(n + static_cast<std::size_t>(kLoopRate));
        Rng g(seed++ * 2654435761u);
        l.make(b, g);
        // The tail after the loop's end fades in over its start as the start fades out: sample
        // n-1 runs on into sample n, which is where the loop now begins.
        for (std::size_t k = 0; k < overlap; ++k) {
            const double u = 0.5 * kPi * double(k) / overlap;
            b[k] = b[k] * std::sin(u) + b[n + k] * std::cos(u);
        }
        b.resize(n);
        level({&b}, kLoopRate, effectRange);
        Levels held;
        Buffer decoded;
        ok = write(outDir + "/" + l.name, {&b}, kLoopRate, effectRange, held, 0.0f, &decoded) && ok;
        check(l.name, held, effectRange);
        const Seam seam = measureSeam(decoded, kLoopRate);
        if (seam.step > seam.usualStep || std::fabs(seam.levelDb) > 3.0) {
            std::fprintf(stderr, "sounds: %s clicks at its loop point (a step of %.4f across it, %.4f within; %.1f dB between its sides)\n",
                         l.name, seam.step, seam.usualStep, seam.levelDb);
            ok = false;
        }
    }
    const Tune tunes[] = {
        {"music/menu.ogg", 11, 62, 84, 0, false},    // D, flute
        {"music/stage1.ogg", 23, 57, 104, 1, true},  // A, bowed
        {"music/stage2.ogg", 37, 64, 112, 2, true},  // E, plucked
        {"music/garden.ogg", 41, 60, 76, 2, false},  // C, plucked
    };
    for (const Tune& t : tunes) {
        Buffer left, right;
        std::size_t frames = 0;
        makeTune(t, left, right, frames);
        level({&left, &right}, kMusicRate, musicRange);
        Levels held;
        ok = write(outDir + "/" + t.name, {&left, &right}, kMusicRate, musicRange, held) && ok;
        check(t.name, held, musicRange);
    }
    // Sounds an older build made and this one does not (the WAV files before the Ogg ones) go:
    // the web build packs these folders whole.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outDir, ec)) {
        const auto ext = entry.path().extension();
        const std::string name = std::filesystem::relative(entry.path(), outDir, ec).generic_string();
        if (entry.is_regular_file(ec) && (ext == ".wav" || ext == ".ogg") && report.find("\n" + name + " ") == std::string::npos)
            std::filesystem::remove(entry.path(), ec);
    }
    std::ofstream(outDir + "/levels.txt") << report;
    std::fputs(report.c_str(), stdout);
    return ok ? 0 : 1;
}
