#!/usr/bin/env bash
# Installs the Debian packages that building and running Cardwell need; with the argument
# "test" (or CARDWELL_SETUP=test), also those only the tests and the benchmarks need.
# apt-get runs only when something is missing, so a second run takes a moment.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-pdf-dev
  qt6-multimedia-dev qt6-speech-dev qt6-speech-flite-plugin
  qt6-declarative-dev # the speech module's CMake files need it but do not depend on it
  libical-dev libplist-dev libsqlite3-dev zlib1g-dev libcurl4-openssl-dev libsecret-1-dev libpcre2-dev libicu-dev
  liblz4-dev
  libzip-dev libpugixml-dev libxcb1-dev
  dbus xdg-utils shared-mime-info desktop-file-utils
  fonts-dejavu-core tzdata
)
if [ "${1:-${CARDWELL_SETUP:-}}" = test ]; then
  packages+=(
    libbenchmark-dev libkf5contacts-dev # the benchmarks, and the peer of the vCard benchmarks
    dbus-bin gnome-keyring python3 python3-aiosmtpd openssl # the private session, its keyring, the SMTP test server
    xvfb openbox x11-utils # the desktop tier of the tests: an X server, a window manager, xwininfo
  )
fi
if [ "${CARDWELL_FUZZ:-}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
