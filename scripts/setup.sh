#!/usr/bin/env bash
# Installs the Debian packages the build, the stand-in server and the tests need.
# Names are the ones dpkg records for the installed package (not a virtual name
# another package provides), so a machine that has them all makes no apt call.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqscintilla2-qt6-dev libgl-dev
  libpq-dev nettle-dev libgtest-dev libgmock-dev libbenchmark-dev
  postgresql-15 postgresql-contrib postgresql-15-orafce postgresql-server-dev-15
  postgresql-15-plpgsql-check postgresql-15-pg-stat-kcache postgresql-15-pg-wait-sampling
  clang libclang-rt-14-dev
  locales tzdata
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
