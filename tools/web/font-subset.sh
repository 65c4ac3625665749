#!/usr/bin/env bash
# The page's font: the CJK font cut down to the characters the game's texts use (its scenes,
# texts, scripts and the strings in its code), plus printable ASCII and common punctuation.
# The full font is about 19 MB; the cut one a few hundred kB.
#   tools/web/font-subset.sh SOURCE-TREE OUT.otf [FONT]
set -euo pipefail
root="$1"
out="$2"
font="${3:-/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc}"
chars="$(mktemp)"
trap 'rm -f "$chars"' EXIT
{
  printf '%s' ' !"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~'
  printf '%s' '，。、！？：；“”‘’（）《》【】…—·「」'
  find "$root/assets" "$root/src" "$root/engine" "$root/app" -type f \
    \( -name '*.json' -o -name '*.txt' -o -name '*.script' -o -name '*.cpp' -o -name '*.h' -o -name '*.csv' \) \
    -exec cat {} + | LC_ALL=C.UTF-8 grep -o -P '[^\x00-\x7F]' | LC_ALL=C.UTF-8 sort -u | tr -d '\n'
} > "$chars"
mkdir -p "$(dirname "$out")"
# No layout tables: the renderer's text (stb_truetype) reads the character map, the outlines and
# the advances only, and the CJK font's substitution and positioning tables (vertical forms,
# alternates, kerning) were half the file.
pyftsubset "$font" --font-number=0 --text-file="$chars" --output-file="$out" --layout-features='' \
  --no-hinting --desubroutinize
echo "font: $(wc -c < "$out") bytes, $(wc -m < "$chars") characters"
