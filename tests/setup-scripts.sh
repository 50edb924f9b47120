#!/usr/bin/env bash
# The set-up that ./run.sh and ./test.sh share, run against stand-ins for dpkg-query, apt-get
# and cmake in a folder of its own: the packages are looked at once, only the missing ones are
# installed, and a build folder is configured only where it has no build or other options.
#   setup-scripts.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$work/stubs" "$work/tree/deps" "$work/tree/cmake"
cp "$src/deps/install.sh" "$work/tree/deps/"
cp "$src/cmake/configure.sh" "$work/tree/cmake/"
# dpkg-query -W -f=FORMAT NAMES...: a line for each name the status table holds, as many as it
# has lines for it (one an architecture); every call logged.
cat >"$work/stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo call >>"$STUB_LOG/dpkg-query"
shift 2
for name in "$@"; do
  grep "^$name " "$STUB_LOG/status" || echo "dpkg-query: no packages found matching $name" >&2
done
STUB
cat >"$work/stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG/apt-get"
STUB
cat >"$work/stubs/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
# cmake -S . -B DIR -G Ninja -DNAME=VALUE...: writes the cache a configure writes.
cat >"$work/stubs/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG/cmake"
dir=$4
mkdir -p "$dir"
: >"$dir/build.ninja"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" >"$dir/CMakeCache.txt"
for arg in "$@"; do
  [[ $arg == -D* ]] || continue
  arg=${arg#-D}
  echo "${arg%%=*}:STRING=${arg#*=}" >>"$dir/CMakeCache.txt"
done
STUB
chmod +x "$work/stubs/"*
export PATH=$work/stubs:$PATH STUB_LOG=$work/log

# ------------------------------------------------------------------ the packages
# name | status table (name status, a line an architecture) | apt-get's install expected
while IFS='|' read -r name table expected; do
  rm -rf "$work/log" && mkdir "$work/log"
  printf 'alpha\nbeta\ngamma\n' >"$work/tree/deps/debian-packages.txt"
  printf '%b' "$table" >"$work/log/status"
  (cd "$work/tree" && ./deps/install.sh >/dev/null) || fail "$name: install.sh failed"
  calls=$(wc -l <"$work/log/dpkg-query")
  [[ $calls -eq 1 ]] || fail "$name: $calls looks at the packages, not one"
  installed=$(sed -n 's/.*install -y -qq --no-install-recommends //p' "$work/log/apt-get" 2>/dev/null)
  [[ $installed == "$expected" ]] || fail "$name: installed '$installed', not '$expected'"
done <<'CASES'
all installed|alpha install ok installed\nbeta install ok installed\ngamma install ok installed\n|
one unknown to dpkg|alpha install ok installed\ngamma install ok installed\n|beta
one removed, its settings kept|alpha install ok installed\nbeta deinstall ok config-files\ngamma install ok installed\n|beta
one for two architectures|alpha install ok installed\nbeta install ok installed\nbeta install ok installed\ngamma install ok installed\n|
none installed||alpha beta gamma
CASES

# ------------------------------------------------------------------ the configure
# step | what is done to the build folder first | options | configured (yes/no)
rm -rf "$work/log" && mkdir "$work/log"
while IFS='|' read -r step before options expected; do
  (
    cd "$work/tree" || exit 1
    eval "$before"
    source cmake/configure.sh
    : >"$STUB_LOG/cmake"
    # shellcheck disable=SC2086
    vtn_configure build $options
    [[ -s $STUB_LOG/cmake ]] && echo yes || echo no
  ) >"$work/configured"
  [[ $(cat "$work/configured") == "$expected" ]] || fail "$step: configured $(cat "$work/configured"), not $expected"
done <<'CASES'
no build folder|:|-DCMAKE_BUILD_TYPE=RelWithDebInfo|yes
the same options again|:|-DCMAKE_BUILD_TYPE=RelWithDebInfo|no
another build type|:|-DCMAKE_BUILD_TYPE=Debug|yes
the build's file gone|rm build/build.ninja|-DCMAKE_BUILD_TYPE=Debug|yes
the compiler cache's launcher dropped from the cache|sed -i /LAUNCHER/d build/CMakeCache.txt|-DCMAKE_BUILD_TYPE=Debug|yes
the same again|:|-DCMAKE_BUILD_TYPE=Debug|no
CASES

# Both scripts configure build/ alike: run in turn, neither configures it anew.
lines=$(grep -h 'vtn_configure build ' "$src/run.sh" "$src/test.sh" | sed 's/^ *//' | sort -u)
[[ $(wc -l <<<"$lines") -eq 1 ]] || fail "run.sh and test.sh configure build/ differently: $lines"

exit $failed
