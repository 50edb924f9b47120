#!/usr/bin/env bash
# Installs what is missing, builds the program folder (not the tests and benchmarks, which
# ./test.sh builds), and starts the program from the build tree.
set -euo pipefail
cd "$(dirname "$0")"
source cmake/configure.sh
./deps/install.sh
vtn_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target vtn_program
exec build/bin/vtn_voice "$@"
