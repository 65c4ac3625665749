#!/usr/bin/env bash
# Installs the Debian packages of a list (one a line, # for comments) that are missing, with sudo
# when not run as root.
#   tools/install-packages.sh LIST
set -euo pipefail
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$1"
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [[ "$(id -u)" != 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
