#!/usr/bin/env bash
# Installs what is missing, builds STELO and its data, and starts the observatory.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh -DSTELO_FULL_SKY=ON
exec build/stelo/stelo "$@"
