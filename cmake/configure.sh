# Sourced by run.sh and test.sh: one way to configure a build folder, so that the two scripts,
# run in turn, share build/ without configuring it anew (and compiling everything again).

# A compiler cache outside the clone, when installed: a second clone on the same machine takes
# every object from it but the one naming the clone's folders (tests/TestPaths.h). Paths are taken
# relative to the clone and the build folder is not hashed, so that a clone at another path finds
# them. The test programs' shared precompiled header goes: it names its clone's build folder, so
# no test object built on it could come from the cache of another clone.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  vtn_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
                -DVTN_TEST_PCH=OFF)
else
  vtn_launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
fi

# Whether the cache of build folder $1 holds each -DNAME=VALUE that follows.
vtn_cache_fits() {
  local dir=$1 arg name value
  shift
  [[ -f $dir/build.ninja && -f $dir/CMakeCache.txt ]] || return 1
  for arg in "-DCMAKE_HOME_DIRECTORY=$PWD" "$@"; do
    [[ $arg == -D* ]] || continue
    name=${arg#-D}
    value=${name#*=}
    name=${name%%=*}
    name=${name%%:*}
    awk -v name="$name" -v value="$value" '
      { at = index($0, "="); key = substr($0, 1, at - 1); sub(/:.*/, "", key) }
      key == name { found = 1; fits = substr($0, at + 1) == value }
      END { exit !(found && fits) }' "$dir/CMakeCache.txt" || return 1
  done
}

# Configures build folder $1 with the options that follow, where it has no build yet or its cache
# holds other values; else leaves it to the build, which configures again by itself when a
# CMakeLists.txt changes. A configure each time took 4-15 s of every ./run.sh.
vtn_configure() {
  local dir=$1
  shift
  vtn_cache_fits "$dir" "$@" "${vtn_launcher[@]}" && return 0
  cmake -S . -B "$dir" -G Ninja "$@" "${vtn_launcher[@]}" >/dev/null
}
