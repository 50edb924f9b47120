#!/usr/bin/env bash
# Closes the program many times after it switched display modes and changed presets by time,
# under the sanitizer build: every close must end with exit status 0. Long, so not part of
# ./test.sh.
#   tests/close-soak.sh [build dir (build-asan)] [runs (50)]
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
runs=${2:-50}
test_program="$dir/tests/app_panel_end_to_end_tests"
if [[ ! -x $test_program ]]; then
  echo "no $test_program: build it first (cmake --build $dir --target app_panel_end_to_end_tests)" >&2
  exit 2
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
clean=0
for ((i = 1; i <= runs; i++)); do
  log=$(mktemp)
  if "$test_program" --gtest_filter='PanelEndToEnd.CloseAfterModeSwitchesAndTimedPresetChangesIsClean' \
      >"$log" 2>&1; then
    clean=$((clean + 1))
  else
    echo "run $i did not end cleanly:"
    tail -60 "$log"
  fi
  rm -f "$log"
done
echo "clean exits: $clean of $runs"
[[ $clean -eq $runs ]]
