#!/usr/bin/env python3
"""The web page's budgets, measured in one run beside the native game on the same machine:

- download: what a browser fetches for the menu and the first stage (wasm, data, script,
  page), as the page's server sends it (gzip); limit 3 MB. The later pack, fetched after the
  first frame, is printed beside it;
- start: navigation to the first drawn menu in headless Chromium against the native windowed
  game's exec to first frame (Xvfb, llvmpipe); limit 1.5x;
- frame: a stage at 1280x720 in headless Chromium (SwiftShader) against the native game's frame
  rate of the same stage at the same size (llvmpipe); limit 0.6x;
- pixel ratio: a phone-sized page (844x390 CSS pixels) at device pixel ratio 3 against ratio 1,
  with the page's cap on the drawing buffer; limit 0.8x (and, for comparison, without the cap).

    bench/web/budgets.py [--build build] [--display :99] [--runs 3]

Needs the native build (build/app/hehua), the page (build/web/web, tools/web/build.sh),
Xvfb and Chromium. Each figure prints its median and its worst run.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", ".."))
sys.path.insert(0, os.path.join(root, "tools", "web"))
from cdp import Browser  # noqa: E402

STAGE = "Stage1"


def serve(folder):
    p = subprocess.Popen([sys.executable, os.path.join(root, "tools", "web", "serve.py"), folder],
                         stdout=subprocess.PIPE, text=True)
    return p, p.stdout.readline().strip()


def line(name, values, unit, better="lower"):
    worst = max(values) if better == "lower" else min(values)
    print(f"  {name:<44} median {statistics.median(values):8.2f} {unit}   worst {worst:8.2f} {unit}   ({len(values)} runs)")
    return statistics.median(values), worst


def verdict(name, value, limit, ok):
    print(f"  => {name}: {value:.2f} against a limit of {limit}: {'within' if ok else 'OVER'}")
    return ok


# ---- native -----------------------------------------------------------------------------------

def native_first_frame(binary, env, runs):
    out = []
    for _ in range(runs):
        t0 = time.monotonic()
        p = subprocess.Popen([binary, "--mark-first-frame", "--frames", "2", "--size", "1280x720",
                              "--store", os.path.join(env["HEHUA_BENCH_TMP"], "store.db")],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        for text in p.stdout:
            if "first frame presented" in text:
                out.append(time.monotonic() - t0)
                break
        p.wait()
        if len(out) < _ + 1:
            raise RuntimeError(f"{binary} drew no first frame (exit code {p.returncode})")
    return out


def native_frame_rate(binary, env, scene, size, seconds):
    """Frames a second of a stage: two runs of different lengths, so that starting and ending
    cancel out."""
    def run(frames):
        t = None
        p = subprocess.Popen([binary, "--mark-first-frame", "--scene", scene, "--frames", str(frames), "--size", size,
                              "--store", os.path.join(env["HEHUA_BENCH_TMP"], "store.db")],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        for text in p.stdout:
            if "first frame presented" in text:
                t = time.monotonic()
        p.wait()
        return time.monotonic() - t
    short = run(30)
    frames = max(60, int(seconds * 40))
    long = run(30 + frames)
    return frames / max(long - short, 1e-6)


# ---- the page ---------------------------------------------------------------------------------

def page_first_frame(url, runs):
    out = []
    for _ in range(runs):
        with Browser() as b:
            page = b.open_page(1280, 720)
            page.evaluate("1")
            page.navigate(url)
            if page.wait_console("first frame presented", 120) is None:
                raise RuntimeError("the page drew no first frame")
            # From the navigation's start, by the page's own clock.
            out.append(page.evaluate("Module.hehuaFirstAt") / 1000.0)
    return out


def page_frame_rate(url, width, height, scale, query, seconds):
    flags = ["--disable-gpu-vsync", "--disable-frame-rate-limit"]
    with Browser(extra_flags=flags) as b:
        page = b.open_page(width, height, scale, mobile=scale != 1.0)
        page.navigate(url + query)
        if page.wait_console("first frame presented", 120) is None:
            raise RuntimeError("the page drew no first frame")
        deadline = time.monotonic() + 120
        while "SpainPos" not in (page.game("print /SpainPos.name") or ""):
            if time.monotonic() > deadline:
                raise RuntimeError("the stage did not come up")
            time.sleep(0.2)
        time.sleep(1.0)
        buffer = page.evaluate("[Module.canvas.width, Module.canvas.height]")
        n = page.evaluate("new Promise(r => { let n = 0; const t0 = performance.now();"
                          " const f = () => { n++; if (performance.now() - t0 < %d) requestAnimationFrame(f);"
                          " else r(n / ((performance.now() - t0) / 1000)); }; requestAnimationFrame(f); })"
                          % int(seconds * 1000), timeout=seconds + 60)
        return n, buffer


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--display", default=os.environ.get("DISPLAY", ":99"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=4.0)
    args = ap.parse_args()
    web = os.path.join(args.build, "web", "web")
    binary = os.path.join(args.build, "app", "hehua")
    for need in (os.path.join(web, "hehua.wasm"), binary):
        if not os.path.exists(need):
            sys.exit(f"budgets: {need} is missing: build natively and with tools/web/build.sh first")
    import tempfile
    tmp = tempfile.mkdtemp(prefix="hehua-budgets-")
    env = dict(os.environ, DISPLAY=args.display, HEHUA_BENCH_TMP=tmp)
    xvfb = None
    if subprocess.run(["xdpyinfo", "-display", args.display], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
    server, url = serve(web)
    ok = True
    try:
        print("download (gzip, as the page's server sends it):")

        def served(name):
            req = urllib.request.Request(url + name, headers={"Accept-Encoding": "gzip"})
            with urllib.request.urlopen(req) as r:
                return len(r.read())

        total = 0
        for name in ("hehua.wasm", "hehua.data", "hehua.js", "index.html"):
            z = served(name)
            total += z
            print(f"  {name:<17} {os.path.getsize(os.path.join(web, name)) / 1e6:6.2f} MB, {z / 1e6:6.2f} MB sent")
        ok &= verdict("download for the menu and the first stage, MB", total / 1e6, 3.0, total <= 3e6)
        later = served("hehua-later.data") + served("hehua-later.js")
        print(f"  (after the first frame: the later pack, {later / 1e6:.2f} MB sent)")

        print("start:")
        nat, nat_worst = line("native windowed: exec to first frame", native_first_frame(binary, env, args.runs), "s")
        pg, pg_worst = line("page: navigation to first frame", page_first_frame(url, args.runs), "s")
        ok &= verdict("page / native start (medians)", pg / nat, 1.5, pg / nat <= 1.5)

        print(f"frame rate of {STAGE} at 1280x720:")
        natf = [native_frame_rate(binary, env, STAGE, "1280x720", args.seconds) for _ in range(args.runs)]
        nf, _ = line("native (llvmpipe)", natf, "fps", "higher")
        pgf = [page_frame_rate(url, 1280, 720, 1.0, f"?scene={STAGE}", args.seconds)[0] for _ in range(args.runs)]
        pf, _ = line("page (SwiftShader)", pgf, "fps", "higher")
        ok &= verdict("page / native frame rate (medians)", pf / nf, "0.6 at least", pf / nf >= 0.6)

        print(f"pixel ratio on a phone-sized page (844x390 CSS pixels), {STAGE}:")
        one = [page_frame_rate(url, 844, 390, 1.0, f"?scene={STAGE}", args.seconds) for _ in range(args.runs)]
        three = [page_frame_rate(url, 844, 390, 3.0, f"?scene={STAGE}", args.seconds) for _ in range(args.runs)]
        free = [page_frame_rate(url, 844, 390, 3.0, f"?scene={STAGE}&max-pixel-ratio=3", args.seconds)
                for _ in range(args.runs)]
        o, _ = line(f"ratio 1 (buffer {one[0][1][0]}x{one[0][1][1]})", [v for v, _ in one], "fps", "higher")
        t, _ = line(f"ratio 3, capped (buffer {three[0][1][0]}x{three[0][1][1]})", [v for v, _ in three], "fps", "higher")
        f, _ = line(f"ratio 3, no cap (buffer {free[0][1][0]}x{free[0][1][1]})", [v for v, _ in free], "fps", "higher")
        ok &= verdict("ratio 3 capped / ratio 1 (medians)", t / o, "0.8 at least", t / o >= 0.8)
        print(f"  (without the cap: {f / o:.2f})")
    finally:
        server.terminate()
        if xvfb:
            xvfb.terminate()
        import shutil
        shutil.rmtree(tmp, ignore_errors=True)
    print("all budgets held" if ok else "a budget was exceeded")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
