#!/usr/bin/env bash
# Builds the page: installs the web toolchain (tools/web/packages.txt), builds the libraries once
# into BUILD/deps (tools/web/deps.sh), then the game with Emscripten into BUILD/web/.
#   tools/web/build.sh [BUILD]        (default: build/web/ in the source tree)
# The art the native build draws (HUD pictures, characters) must be in assets/ already:
# ./play --web and ./run-tests build natively first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build/web}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/tools/web/packages.txt"
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [[ "$(id -u)" != 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
JOBS="$jobs" "$here/tools/web/deps.sh" "$build/deps"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  emcmake cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEB_DEPS_PREFIX="$build/deps/prefix" >/dev/null
fi
# The packed assets are read at the link: any of them newer than the pack links the page again.
if [[ -f "$build/web/hehua.data" ]] && [[ -n "$(find "$here/assets" -newer "$build/web/hehua.data" -print -quit)" ]]; then
  rm -f "$build/web/hehua.js"
fi
cmake --build "$build" -j "$jobs" --target hehua
echo "web build: $build/web/index.html"
