#!/usr/bin/env bash
# Builds the Debian packages stelo (the program) and stelo-data (the catalogue and data files) with CPack.
# By default with the full sky in ./build-full (the folder of ./run.sh); STELO_FULL_SKY=OFF packs the quick
# sky instead, in ./build-quick-deb. The .deb files are written into the build folder; install them with
#   sudo apt install ./build-full/stelo*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${STELO_FULL_SKY:-ON}" = "OFF" ]; then
  export STELO_BUILD_DIR=${STELO_BUILD_DIR:-build-quick-deb}
else
  export STELO_BUILD_DIR=${STELO_BUILD_DIR:-build-full}
fi
# The packages need dpkg-shlibdeps (dpkg-dev) for their dependencies; lintian checks them.
for p in dpkg-dev fakeroot lintian appstream; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq dpkg-dev fakeroot lintian appstream
    break
  fi
done
STELO_BUILD_DIR=$STELO_BUILD_DIR scripts/setup.sh -DSTELO_FULL_SKY="${STELO_FULL_SKY:-ON}" -DSTELO_BUILD_TESTS=OFF
(cd "$STELO_BUILD_DIR" && cpack -G DEB)
appstreamcli validate --no-net packaging/org.example.stelo.metainfo.xml
lintian --fail-on error "$STELO_BUILD_DIR"/stelo*.deb
ls -l "$STELO_BUILD_DIR"/stelo*.deb
