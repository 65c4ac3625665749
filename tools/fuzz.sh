#!/usr/bin/env bash
# Fuzzes one target with libFuzzer (clang), with AddressSanitizer and UndefinedBehaviorSanitizer.
#   tools/fuzz.sh NAME SECONDS [libFuzzer options]
# NAME is a file tests/fuzz/NAME_fuzz.cpp. The fuzzer starts from tests/fuzz/corpus/NAME/ and
# keeps what it grows in build-fuzz/corpus/NAME/; an input that finds a fault is written to
# tests/fuzz/found/: mend the fault, then commit the input into the corpus folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if (($# < 2)); then
  echo "usage: run-tests --fuzz NAME SECONDS   (NAME: $(cd "$here/tests/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz.cpp//' | tr '\n' ' '))" >&2
  exit 2
fi
name="$1"
seconds="$2"
shift 2
[[ -f "$here/tests/fuzz/${name}_fuzz.cpp" ]] || { echo "fuzz.sh: no fuzz target \"$name\"" >&2; exit 2; }

# The fuzzer needs clang and its libFuzzer runtime, beyond what the normal build needs.
missing=()
for pkg in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  sudo=""
  [[ "$(id -u)" != 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
"$here/tools/setup.sh" --packages-only

build="$here/build-fuzz"
# (clang 14 cannot build the coroutines with the function-type check: it is left out.)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_FUZZ=ON \
  -DGAME_WITH_WINDOW=OFF -DGAME_BUILD_BENCH=OFF "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "fuzz_$name"

mkdir -p "$build/corpus/$name" "$here/tests/fuzz/found"
# Scratch files (the store target writes and syncs one per input) go to memory where there is some.
[[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/tests/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
  -artifact_prefix="$here/tests/fuzz/found/$name-" "$@" "$build/corpus/$name" "$here/tests/fuzz/corpus/$name"
