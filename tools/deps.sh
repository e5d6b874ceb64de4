#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need, when any is missing.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config git
    libgtest-dev libgmock-dev libbenchmark-dev
    libjson-c-dev libhttp-parser-dev uuid-dev libicu-dev libzmq3-dev
    libegl-dev libgl-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libgbm1
    libx11-dev libxrandr-dev libxi-dev libxcursor-dev libxfixes-dev libxext-dev
    libpango1.0-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
    clang libclang-rt-14-dev
    tzdata hwdata xvfb xauth xdotool x11-utils x11-apps imagemagick openbox zenity
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
