#!/bin/sh
# Installs the Debian packages that building, running and testing need. Idempotent: packages
# already present are left alone, and nothing is fetched when all of them are there.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config git
libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgl1-mesa-dri libegl1 libegl-mesa0 mesa-utils-bin
libbullet-dev libimgui-dev libstb-dev fonts-dejavu-core libglm-dev nlohmann-json3-dev libcli11-dev
libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
xvfb xauth sox"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: need root or sudo to install:$missing" >&2; exit 1
  fi
fi
echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
