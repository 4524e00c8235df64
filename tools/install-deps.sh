#!/bin/sh
# Installs the Debian packages that building, running and testing need. Idempotent: packages
# already present are left alone, and nothing is fetched when all of them are there.
#
#   tools/install-deps.sh [GROUP...]
#
# Without a group: what `make run` and `make test` need. The groups add what only one target
# uses, so a user without root is never blocked by them:
#   bench     Google Benchmark (make bench)
#   fuzz      clang and its libFuzzer runtime (make fuzz)
#   sanitize  the ASan and UBSan runtimes (make sanitize)
#   locale    the de_DE.UTF-8 locale, generated if missing (CI's second pass)
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config git
libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgl1-mesa-dri libegl1 libegl-mesa0
libbullet-dev libimgui-dev libstb-dev fonts-dejavu-core libglm-dev nlohmann-json3-dev libcli11-dev
libgtest-dev libgmock-dev xvfb xauth xdotool
openjdk-17-jdk-headless glslang-tools desktop-file-utils appstream"
LOCALE=""
for group in "$@"; do
  case "$group" in
    bench) PACKAGES="$PACKAGES libbenchmark-dev" ;;
    fuzz) PACKAGES="$PACKAGES clang libclang-rt-14-dev" ;;
    sanitize) PACKAGES="$PACKAGES libasan8 libubsan1" ;;
    locale) PACKAGES="$PACKAGES locales"; LOCALE=de_DE.UTF-8 ;;
    *) echo "install-deps: unknown group $group (bench, fuzz, sanitize, locale)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# locale -a spells de_DE.UTF-8 as de_DE.utf8.
needLocale=""
if [ -n "$LOCALE" ] && ! locale -a 2>/dev/null | grep -qix "$(echo "$LOCALE" | sed 's/UTF-8/utf8/')"; then
  needLocale=1
fi
[ -z "$missing" ] && [ -z "$needLocale" ] && exit 0

# sudo drops the environment, so the front end goes through env on its command line.
asRoot() {
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo env DEBIAN_FRONTEND=noninteractive "$@"
  else
    echo "install-deps: need root or sudo to install:$missing${needLocale:+ (and the $LOCALE locale)}" >&2
    exit 1
  fi
}
if [ -n "$missing" ]; then
  echo "install-deps: installing$missing"
  asRoot apt-get update -qq
  # shellcheck disable=SC2086
  asRoot apt-get install -y -qq --no-install-recommends $missing
fi
if [ -n "$needLocale" ]; then
  echo "install-deps: generating the $LOCALE locale"
  asRoot localedef -i "${LOCALE%%.*}" -c -f UTF-8 -A /usr/share/locale/locale.alias "$LOCALE"
fi
