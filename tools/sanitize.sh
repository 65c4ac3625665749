#!/usr/bin/env bash
# Builds the project with sanitizers in a build folder of its own and runs every test there.
#   tools/sanitize.sh address [ctest options]   AddressSanitizer + UndefinedBehaviorSanitizer
#   tools/sanitize.sh thread [ctest options]    ThreadSanitizer
# The only reports suppressed are the graphics driver's own (tests/sanitizers/*.supp).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="$1"
shift
supp="$here/tests/sanitizers"
case "$kind" in
address)
  build="$here/build-asan"
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ;;
thread)
  build="$here/build-tsan"
  flags="-fsanitize=thread"
  export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
  ;;
*)
  echo "sanitize.sh: address or thread, not \"$kind\"" >&2
  exit 2
  ;;
esac
"$here/tools/setup.sh" "$build" -DGAME_BUILD_BENCH=OFF "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$flags"
cd "$build"
# Sanitized tests run several times slower: a longer time limit, the same tests.
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [[ "$kind" == address ]]; then
  # The pixel tests' leak reports come from the graphics driver, which is unloaded before the
  # report, so that nothing names it; loading the software driver first keeps it loaded, so its
  # reports name it and are suppressed by library.
  ctest --output-on-failure --timeout 900 -j "$jobs" -E '^render_gl\.' "$@"
  driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
  [[ -f "$driver" ]] || driver=""
  ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" LD_PRELOAD="$driver" \
    ctest --output-on-failure --timeout 900 -R '^render_gl\.' "$@"
else
  ctest --output-on-failure --timeout 900 -j "$jobs" "$@"
fi
