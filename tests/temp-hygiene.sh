#!/usr/bin/env bash
# Runs test programs, each with an empty temporary folder of its own, and fails when one of them
# leaves anything behind there: tests of parallel runs share the system's temporary folder, so a
# fixed file name in it lets them collide.
#   temp-hygiene.sh TEST_BIN_DIR program:gtest-filter...
set -u
bindir=$1
shift
failed=0
for spec in "$@"; do
  program=${spec%%:*}
  filter=${spec#*:}
  dir=$(mktemp -d)
  # Qt makes its runtime folder under TMPDIR when none is given; that one is not the test's.
  runtime=$(mktemp -d)
  if ! XDG_RUNTIME_DIR=$runtime TMPDIR=$dir TEST_TMPDIR=$dir "$bindir/$program" --gtest_filter="$filter" >"$dir.log" 2>&1; then
    echo "$program ($filter) failed:"
    tail -30 "$dir.log"
    failed=1
  fi
  left=$(find "$dir" -mindepth 1 -maxdepth 1 -printf '  %f\n')
  if [[ -n $left ]]; then
    echo "$program ($filter) left in its temporary folder:"
    echo "$left"
    failed=1
  fi
  rm -rf "$dir" "$dir.log" "$runtime"
done
exit $failed
