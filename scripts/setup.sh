#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quorvin need.
# Safe to run again: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev qt6-wayland qt6-qpa-plugins
    libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev libssl-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    xvfb xauth xdotool x11-utils weston libxcb1-dev openbox imagemagick
    fonts-nanum
    node-llhttp libgit2-dev
    iproute2 python3 openssl bsdextrautils
    desktop-file-utils appstream dpkg-dev file
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "Quorvin needs these packages; install them as root with:" >&2
    echo "  sudo sh -c '$command'" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
