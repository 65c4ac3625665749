#!/usr/bin/env bash
# A longer sweep of the automatic player: seeds FIRST .. FIRST+N-1, RUNS whole runs each, headless,
# each from a fresh store. Prints each seed's end and the counts; the recording of every seed that
# broke an invariant is kept in build/autoplay-sweep/ (hehua --replay FILE --check plays it again).
#   tools/autoplay-sweep.sh N [RUNS [FIRST]]        (./run-tests --autoplay N [RUNS [FIRST]])
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count="${1:-}"
runs="${2:-3}"
first="${3:-1}"
number='^[0-9]+$'
if ! [[ "$count" =~ $number && "$runs" =~ $number && "$first" =~ $number ]] || ((count < 1 || runs < 1)); then
  echo "usage: ./run-tests --autoplay N [RUNS [FIRST]]   (N seeds from FIRST, RUNS runs each)" >&2
  exit 2
fi
"$here/tools/setup.sh" "$here/build" >/dev/null
game="$here/build/app/hehua"
work="$here/build/autoplay-sweep"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
passed=0
broken=0
declare -A kinds=()
for ((seed = first; seed < first + count; ++seed)); do
  if out="$("$game" --headless --autoplay "$seed" "$runs" 2>"seed-$seed.err")"; then
    passed=$((passed + 1))
    echo "$out" | grep "^autoplay: seed $seed:" || true
  else
    broken=$((broken + 1))
    line="$(echo "$out" | grep -m1 "invariant broken" || echo "autoplay: seed $seed: ended without a report (see seed-$seed.err)")"
    echo "$line"
    # The kind of break: the invariant's words, without the numbers of this run.
    kind="$(echo "$line" | sed -E 's/.*invariant broken at frame [0-9]+: //; s/[0-9]+(\.[0-9]+)?/N/g' | cut -c1-90)"
    kinds["$kind"]=$((${kinds["$kind"]:-0} + 1))
  fi
  echo "$out" >"seed-$seed.out"
done
echo
echo "autoplay sweep: $count seeds from $first, $runs runs each: $passed held every invariant, $broken broke one"
for kind in "${!kinds[@]}"; do echo "  ${kinds[$kind]} x $kind"; done
echo "outputs and recordings: $work"
((broken == 0))
