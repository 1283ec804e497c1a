#!/usr/bin/env bash
# Installs the Debian packages Ledgrove needs to build and test, only those missing.
#   bash tools/setup.sh             the build and test packages
#   bash tools/setup.sh PACKAGE...  those packages instead (e.g. the fuzzing toolchain)
set -euo pipefail
packages=(g++ cmake make pkg-config qt6-base-dev libsqlite3-dev libzip-dev libgl-dev xvfb xauth poppler-utils fonts-dejavu-core zip unzip)
(($#)) && packages=("$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
