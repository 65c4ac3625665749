#!/usr/bin/env python3
"""The page's copies of sounds at half their sample rate: each 16-bit WAV of a folder, filtered
below the new rate's half (a windowed-sinc low-pass, so nothing folds back into what is heard)
and every second sample kept. A phone's speaker gives nothing above the new limit (11 kHz for
44.1 kHz sounds), and the page downloads half the bytes.

    tools/web/half-rate.py IN-FOLDER OUT-FOLDER

A file that is not a 16-bit PCM WAV is refused with its name; nothing is left half-written.
"""
import math
import os
import struct
import sys
import wave

TAPS = 47  # odd: the filter's middle tap is the sample itself


def kernel():
    """A low-pass at 0.45 of the new rate (0.225 of the old), Blackman-windowed, summing to 1."""
    cut = 0.225
    mid = TAPS // 2
    k = []
    for i in range(TAPS):
        n = i - mid
        s = 2 * cut if n == 0 else math.sin(2 * math.pi * cut * n) / (math.pi * n)
        w = 0.42 - 0.5 * math.cos(2 * math.pi * i / (TAPS - 1)) + 0.08 * math.cos(4 * math.pi * i / (TAPS - 1))
        k.append(s * w)
    total = sum(k)
    return [v / total for v in k]


def halve(samples, channels, k):
    mid = len(k) // 2
    out = []
    frames = len(samples) // channels
    for f in range(0, frames, 2):
        for c in range(channels):
            acc = 0.0
            for j, kv in enumerate(k):
                t = f + j - mid
                if 0 <= t < frames:
                    acc += kv * samples[t * channels + c]
            out.append(max(-32768, min(32767, int(round(acc)))))
    return out


def convert(src, dst, k):
    with wave.open(src, "rb") as w:
        if w.getsampwidth() != 2 or w.getcomptype() != "NONE":
            raise ValueError(f"{src}: not a 16-bit PCM WAV")
        channels, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
        raw = w.readframes(n)
    samples = struct.unpack(f"<{len(raw) // 2}h", raw)
    out = halve(samples, channels, k)
    tmp = dst + ".part"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate // 2)
        w.writeframes(struct.pack(f"<{len(out)}h", *out))
    os.replace(tmp, dst)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-3].strip())
    src, dst = sys.argv[1], sys.argv[2]
    k = kernel()
    done = 0
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(".wav"):
                continue
            rel = os.path.relpath(os.path.join(root, name), src)
            os.makedirs(os.path.dirname(os.path.join(dst, rel)), exist_ok=True)
            try:
                convert(os.path.join(root, name), os.path.join(dst, rel), k)
            except (ValueError, wave.Error, EOFError, struct.error) as e:
                sys.exit(f"half-rate: {e}")
            done += 1
    print(f"half-rate: {done} sounds from {src}")


if __name__ == "__main__":
    main()
