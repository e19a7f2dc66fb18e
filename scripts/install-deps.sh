#!/bin/sh
# Installs the Debian packages that building, running and testing Veriloom need,
# skipping those already present. Works as root or through sudo.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev liburing-dev libsqlite3-dev libfuse3-dev fuse3 python3
  qt6-base-dev qt6-base-dev-tools libgl-dev
  patchelf file bubblewrap
  dpkg-dev fakeroot lintian appstream desktop-file-utils man-db inotify-tools parallel
  $*"

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
