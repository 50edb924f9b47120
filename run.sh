#!/usr/bin/env bash
# Installs what is missing, builds the program folder (not the tests and benchmarks, which
# ./test.sh builds), and starts the program from the build tree.
set -euo pipefail
cd "$(dirname "$0")"
./deps/install.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vtn_program
exec build/bin/vtn_voice "$@"
