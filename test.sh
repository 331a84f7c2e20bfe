#!/usr/bin/env bash
# Installs what is missing, builds STELO and its data, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# Tests read a quick sky (real bright stars, the clusters and a few full-depth fields);
# ./run.sh builds the whole sky.
scripts/setup.sh -DSTELO_FULL_SKY=OFF
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
