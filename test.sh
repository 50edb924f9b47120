#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit (headless), gui (under Xvfb) and
# integration (with the sound and MIDI servers it starts), then the sanitizer build's unit tests
# and a bounded run of each fuzz target.
#   ./test.sh           everything
#   ./test.sh --quick   the normal build's tests only
#   ./test.sh --asan    the sanitizer build's tests and the fuzz targets only
#   ./test.sh --tsan    the thread sanitizer build's unit and in-process shell tests only (not part
#                       of the default run)
set -euo pipefail
cd "$(dirname "$0")"
mode=all
case "${1:-}" in
  --quick) mode=quick ;;
  --asan) mode=asan ;;
  --tsan) mode=tsan ;;
  "") ;;
  *) echo "usage: $0 [--quick|--asan|--tsan]" >&2; exit 2 ;;
esac
source cmake/configure.sh
./deps/install.sh
jobs=$(nproc)
# Most unit tests wait on real time (a time-out, a second copy of the program, its start) far more
# than they compute: on fewer than four cores, four run side by side. On two cores beside a disk
# load the unit group then took 222 s instead of 370 s, and the sanitizer build's 298 s (430-510 s
# with two side by side in earlier runs).
unit_jobs=$((jobs < 4 ? 4 : jobs))
fuzz_seconds=${VTN_FUZZ_SECONDS:-20}
failed=0

# The run's temporary files (each test's folder, each copy of the program) in memory when a tmpfs
# has room: a neighbour that keeps the disk busy then slows no test that is not about the disk.
# Such a test puts its files in VTN_DISK_TMPDIR. VTN_TMP_ON_DISK=1 keeps everything on the disk.
run_tmp=
if [[ -z ${VTN_TMP_ON_DISK:-} && $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs ]] &&
   (($(df -k --output=avail /dev/shm | tail -1) >= 4 * 1024 * 1024)); then
  export VTN_DISK_TMPDIR=${TMPDIR:-/tmp}
  run_tmp=$(mktemp -d /dev/shm/vtn_run_XXXXXX)
  # Open as /tmp is: a test that asks as an ordinary user reaches its own folder in there.
  chmod 1777 "$run_tmp"
  export TMPDIR=$run_tmp
fi
keeper=
cleanup() {
  [[ -n $keeper ]] && kill "$keeper" 2>/dev/null
  [[ -n $run_tmp ]] && rm -rf "$run_tmp"
  return 0
}
trap cleanup EXIT

# The system's libraries that the run's programs map, the program folder that the tests copy and
# the keyboard maps of the X servers stay in memory while the run lasts: a neighbour that drops
# the page cache would otherwise make every start of the program read them again from the disk
# (tests/KeepMapped.cpp). The program folder is the normal build's; the sanitizer build's
# programs are few.
keep_mapped() {  # build dir
  [[ -n $keeper ]] && return
  cmake --build "$1" --target vtn_keep_mapped >/dev/null || return 0
  "$1/tests/vtn_keep_mapped" --tree "$PWD/$1/bin" --tree /usr/share/X11/xkb \
    /usr/ /var/cache/fontconfig/ &
  keeper=$!
  # Out of the job table: a `wait` for the run's own jobs (the fuzz targets) must not wait on it.
  disown "$keeper"
}

# The gui and integration groups drive whole programs through X servers, a nested compositor
# and a sound server, where a busy machine can drop an event; a test that failed runs once more,
# alone, and the log names it, so a flaky test shows without failing the run. A test that fails
# again fails the run.
rerun_failed() {  # build dir, group
  local dir=$1 group=$2 wrap=()
  case $group in
    gui) wrap=(xvfb-run -a -s "-screen 0 1280x1024x24") ;;
    integration) wrap=(tests/with-services.sh) ;;
  esac
  echo "== $dir: $group: running the failed tests once more:"
  sed 's/^[0-9]*:/  /' "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true
  "${wrap[@]}" ctest --test-dir "$dir" --rerun-failed --output-on-failure \
    --output-junit "$PWD/$dir/Testing/times-$group-again.xml" || failed=1
}

# Each ctest run keeps its times in <dir>/Testing/times-<name>.xml; the end of the script holds
# them against the time-outs (cmake/TestTimes.cmake).
run_groups() {  # build dir, groups...
  local dir=$1; shift
  # Each test program adds its skipped cases with their reasons (tests/TestMain.cpp).
  export VTN_SKIP_LOG=$PWD/$dir/Testing/skipped.txt
  for group in "$@"; do
    echo "== $dir: $group tests"
    local started=$SECONDS
    case $group in
      unit) ctest --test-dir "$dir" -L '^unit$' -j "$unit_jobs" --output-on-failure \
              --output-junit "$PWD/$dir/Testing/times-unit.xml" || failed=1 ;;
      gui) xvfb-run -a -s "-screen 0 1280x1024x24" \
             ctest --test-dir "$dir" -L '^gui$' -j 2 --output-on-failure \
               --output-junit "$PWD/$dir/Testing/times-gui.xml" || rerun_failed "$dir" gui ;;
      integration) tests/with-services.sh \
             ctest --test-dir "$dir" -L '^integration$' -j 2 --output-on-failure \
               --output-junit "$PWD/$dir/Testing/times-integration.xml" \
             || rerun_failed "$dir" integration ;;
    esac
    echo "== $dir: $group tests took $((SECONDS - started)) s"
  done
}

# The ten slowest tests with their time-outs; fails when one took more than half of its time-out.
check_times() {  # build dirs...
  local dirs
  dirs=$(IFS=';'; echo "$*")
  cmake -DDIRS="$dirs" -P cmake/TestTimes.cmake || failed=1
}

# Every case that skipped, with its reason, so that none passes unseen; with CI=true each of them
# failed its program already, unless it is about the machine (tests/Skip.h).
list_skips() {  # build dirs...
  local dir found=0
  for dir in "$@"; do
    [[ -s $dir/Testing/skipped.txt ]] || continue
    ((found)) || echo "== skipped cases:"
    found=1
    sort -u "$dir/Testing/skipped.txt" | sed "s|^|  $dir: |"
  done
  ((found)) || echo "== no case skipped"
}

build() {  # build dir
  local started=$SECONDS
  mkdir -p "$1"/Testing
  rm -f "$1"/Testing/times-*.xml "$1"/Testing/skipped.txt
  cmake --build "$1" -j "$jobs"
  echo "== $1: build took $((SECONDS - started)) s"
}

if [[ $mode == tsan ]]; then
  CC=clang CXX=clang++ vtn_configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTN_TSAN=ON
  keep_mapped build-tsan
  build build-tsan
  # Reports inside Mesa, Qt's thread pool and FluidSynth's OpenMP are named in tsan.supp with
  # the reason; any other report fails the run.
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:second_deadlock_stack=1:report_signal_unsafe=0"
  run_groups build-tsan unit
  echo "== build-tsan: in-process shell tests"
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-tsan -R '^app_(shell|no_capture)_tests$' --output-on-failure \
      --output-junit "$PWD/build-tsan/Testing/times-shell.xml" || failed=1
  check_times build-tsan
  list_skips build-tsan
  if [[ $failed -ne 0 ]]; then
    echo "Some tests failed."
    exit 1
  fi
  echo "All test groups passed."
  exit 0
fi

if [[ $mode != asan ]]; then
  vtn_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  keep_mapped build
  build build
  run_groups build unit gui integration
fi

if [[ $mode != quick ]]; then
  CC=clang CXX=clang++ vtn_configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVTN_SANITIZE=ON \
    -DVTN_FUZZ=ON -DVTN_BENCH=OFF
  keep_mapped build-asan
  build build-asan
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_groups build-asan unit
  # Full screen once more with the sanitizer build's program (the test starts its own X server).
  # Like the gui group, it drives a whole program through an X server: a failure runs once more.
  echo "== build-asan: full screen end to end"
  full_screen() {  # junit file
    GTEST_FILTER='Ways/FullScreen.*:MainRoad.StartOption*' \
      ctest --test-dir build-asan -R '^e2e_main_road_tests$' --output-on-failure \
        --output-junit "$PWD/build-asan/Testing/$1"
  }
  if ! full_screen times-fullscreen.xml; then
    echo "== build-asan: full screen end to end once more"
    full_screen times-fullscreen-again.xml || failed=1
  fi
  # Each fuzz target runs its full time on one core; as many run side by side as there are cores.
  fuzz_failed=$(mktemp)
  run_fuzzer() {  # fuzzer binary
    local fuzzer=$1 name corpus
    name=$(basename "$fuzzer")
    corpus=$(mktemp -d)
    local dirs=("$corpus")
    [[ -d tests/fuzz-seeds/$name ]] && dirs+=("tests/fuzz-seeds/$name")
    if ! "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=60 -rss_limit_mb=2048 \
        -artifact_prefix="$corpus/" "${dirs[@]}" >"$corpus.log" 2>&1; then
      { echo "== fuzz $name failed"; tail -40 "$corpus.log"; } >&2
      echo "$name" >>"$fuzz_failed"
    fi
    rm -rf "$corpus" "$corpus.log"
  }
  running=0
  fuzz_started=$SECONDS
  for fuzzer in build-asan/fuzz/*; do
    [[ -f $fuzzer && -x $fuzzer ]] || continue  # the backends folder sits beside them
    echo "== fuzz $(basename "$fuzzer") for ${fuzz_seconds}s"
    run_fuzzer "$fuzzer" &
    running=$((running + 1))
    if ((running >= jobs)); then
      wait -n || true
      running=$((running - 1))
    fi
  done
  wait
  echo "== fuzz targets took $((SECONDS - fuzz_started)) s"
  [[ -s $fuzz_failed ]] && failed=1
  rm -f "$fuzz_failed"
fi

case $mode in
  quick) check_times build; list_skips build ;;
  asan) check_times build-asan; list_skips build-asan ;;
  *) check_times build build-asan; list_skips build build-asan ;;
esac
echo "== the whole run took $SECONDS s"
if [[ $failed -ne 0 ]]; then
  echo "Some tests failed."
  exit 1
fi
echo "All test groups passed."
