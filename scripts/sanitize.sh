#!/usr/bin/env bash
# Builds the library and the tests with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan
# and runs the tests there; any finding ends the run with a failure.
# The tests read the catalogue and assets of the normal build (./build, made by scripts/setup.sh first).
# Usage: scripts/sanitize.sh [extra cmake arguments]
# STELO_SANITIZE_FILTER overrides the GoogleTest filter of the tests run (default: see below).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -d build/stelo/CGSC ]; then
  echo "scripts/sanitize.sh: build the normal tree first (scripts/setup.sh): its catalogue and assets are read" >&2
  exit 1
fi

BUILD_TYPE=${STELO_BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DSTELO_SANITIZE=ON -DSTELO_BUILD_BENCH=OFF \
  -DSTELO_BUILD_DATA=OFF -DSTELO_DATA_PROGRAM_DIR="$PWD/build/stelo" "$@"
cmake --build build-asan -j"$(nproc)" --target stelo_tests

# The whole suite (about two minutes here): the randomised-bytes tests of every file reader, the codecs,
# the models, the windows, the end-to-end runs and the data tests.
FILTER=${STELO_SANITIZE_FILTER:-*}
export QT_QPA_PLATFORM=offscreen
export STELO_REQUIRE_DATA=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build-asan/tests/stelo_tests --gtest_filter="$FILTER" --gtest_brief=1
