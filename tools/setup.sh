#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds the project.
#   tools/setup.sh [build-dir [cmake options...]]
#   tools/setup.sh --packages-only
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
(($#)) && shift

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/tools/packages.txt"

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [[ "$(id -u)" != 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[[ "$build" == --packages-only ]] && exit 0
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$jobs"
