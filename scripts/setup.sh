#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ pkg-config ccache lld clang libclang-rt-14-dev
  libsdl2-dev libepoxy-dev libbullet-dev libopenal-dev libsqlite3-dev
  libcurl4-openssl-dev nlohmann-json3-dev libstb-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
  xvfb xauth libgl1-mesa-dri libegl-mesa0)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
