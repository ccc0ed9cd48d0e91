#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libcurl4-openssl-dev ca-certificates openssl
  libsecret-1-dev gnome-keyring dbus dbus-daemon dbus-x11 libglib2.0-bin
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxcb1-dev libxcb-xtest0-dev libxcb-xkb-dev
  libxcb-xfixes0-dev libxcb-xinput-dev
  libcpp-httplib-dev nlohmann-json3-dev
  xvfb xauth xdotool x11-utils imagemagick xdg-utils openbox
  python3 unicode-data
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev googletest wine wine64 util-linux python3-pefile
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
