#!/usr/bin/env bash
# Builds Ledgrove with the address and undefined-behaviour sanitizers in
# build-sanitize and runs the whole test suite there. Any report fails it:
# undefined behaviour stops the test, and a leak fails it unless
# tools/sanitizers/lsan.supp lists it as Qt's own (each entry says why).
#   bash tools/sanitizers/run.sh [CTEST-ARGS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/setup.sh

build=build-sanitize
# -O1 keeps the instrumented tests quick; the benchmarks are not built.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" -DLEDGROVE_SANITIZE=ON \
    -DLEDGROVE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The write-fault test runs every command once per call that changes a file;
# under the sanitizers every third call is enough.
LEDGROVE_FAULT_STRIDE=3 ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 1200 "$@"
