#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds the project.
#   tools/setup.sh [--game] [build-dir [cmake options...]]
#   tools/setup.sh --packages-only
# --game builds only the game (what ./play runs); without it every target is built, tests,
# benchmarks and fuzz targets too (what ./run-tests runs). JOBS sets how many compile at once
# (default: every core). The build shows one progress line and the compiler's messages.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets=()
if [[ "${1:-}" == --game ]]; then
  targets=(--target hehua)
  shift
fi
build="${1:-$here/build}"
(($#)) && shift

"$here/tools/install-packages.sh" "$here/tools/packages.txt"

[[ "$build" == --packages-only ]] && exit 0
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# Ninja's "[done/total] step" lines become one progress line (rewritten in place on a terminal,
# every tenth elsewhere). What a step prints comes after its line: with --game only a step that
# failed is shown (the player needs no warnings), otherwise everything the compiler says.
progress() {
  awk -v tty="$1" -v errors_only="$2" '
    function flush() {
      if (block != "" && (!errors_only || failed)) {
        if (shown) { printf "\n"; shown = 0 }
        printf "%s", block; fflush()
      }
      block = ""; failed = 0
    }
    /^\[[0-9]+\/[0-9]+\] / {
      flush()
      split(substr($1, 2, length($1) - 2), n, "/")
      pct = n[2] ? int(100 * n[1] / n[2]) : 100
      if (tty) { printf "\rbuilding: %d/%d (%d%%)", n[1], n[2], pct; shown = 1; fflush() }
      else if (pct >= next_pct || n[1] == n[2]) { printf "building: %d/%d (%d%%)\n", n[1], n[2], pct; next_pct = pct - pct % 10 + 10; fflush() }
      next
    }
    /^ninja: no work to do/ { next }
    /^FAILED: |^ninja: build stopped|error:|Error / { failed = 1 }
    { block = block $0 "\n" }
    END { flush(); if (shown) printf "\n" }'
}
tty=0
[[ -t 1 ]] && tty=1
cmake --build "$build" -j "$jobs" "${targets[@]}" 2>&1 | progress "$tty" "${#targets[@]}"
