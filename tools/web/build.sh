#!/usr/bin/env bash
# Builds the page: installs the web toolchain (tools/web/packages.txt), builds the libraries once
# into BUILD/deps (tools/web/deps.sh), then the game with Emscripten into BUILD/web/.
#   tools/web/build.sh [BUILD]        (default: build/web/ in the source tree)
# The art and the sounds the native build makes (HUD pictures, characters in assets/, sounds in
# build/sounds) must be there already: ./play --web and ./run-tests build natively first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build/web}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

"$here/tools/install-packages.sh" "$here/tools/web/packages.txt"

export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
JOBS="$jobs" "$here/tools/web/deps.sh" "$build/deps"
# The sounds come from the native build's tools (NATIVE, default build/).
native="${NATIVE:-$here/build}"
# Release (-O3): the page's frames and its start are the wasm's own work as much as the GPU's;
# it is 0.15 MB more to download than -Os (docs/web.md has both figures).
emcmake cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEB_DEPS_PREFIX="$build/deps/prefix" \
  -DWEB_SOUNDS="$native/sounds" >/dev/null
if [[ -f "$build/web/hehua.data" ]] && [[ -n "$(find "$native/sounds" -newer "$build/web/hehua.data" -print -quit)" ]]; then
  rm -f "$build/web/hehua.js"
fi
# The packed assets are read at the link: any of them newer than the pack links the page again.
if [[ -f "$build/web/hehua.data" ]] && [[ -n "$(find "$here/assets" -newer "$build/web/hehua.data" -print -quit)" ]]; then
  rm -f "$build/web/hehua.js"
fi
cmake --build "$build" -j "$jobs" --target hehua
echo "web build: $build/web/index.html"
