#!/usr/bin/env bash
# Installs what is missing, builds STELO and its data, and starts the observatory.
set -euo pipefail
cd "$(dirname "$0")"
# The whole sky in a build folder of its own: ./test.sh keeps the quick sky in ./build, and neither
# command rebuilds the other's catalogue. The tests are not built here.
STELO_BUILD_DIR=build-full scripts/setup.sh -DSTELO_FULL_SKY=ON -DSTELO_BUILD_TESTS=OFF
exec build-full/stelo/stelo "$@"
