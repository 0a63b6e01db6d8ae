#!/usr/bin/env bash
# Builds the Debian package of the product (corvane, corvane-cli, ztdb.sql, the empty
# Backup.mdb, the desktop entry and the icon; not the sandbox) with CPack, in build-deb/ (or
# $CORVANE_DEB_BUILD_DIR). Leaves corvane_<version>_amd64.deb there and prints its path.
# CORVANE_BUILD_JOBS sets the parallel jobs (default: all cores). Needs dpkg-dev
# (dpkg-shlibdeps) besides what scripts/setup.sh installs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_DEB_BUILD_DIR:-$top/build-deb}
command -v dpkg-shlibdeps >/dev/null || {
  echo "package-deb.sh: dpkg-shlibdeps is missing (apt-get install dpkg-dev)" >&2
  exit 1
}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON \
  -DCORVANE_INSTALL_PROGRAM_DIR=lib/corvane
# Only what the package holds: no tests, benchmarks or sandbox.
cmake --build "$build" --parallel "${CORVANE_BUILD_JOBS:-$(nproc)}" \
  --target corvane corvane-cli corvane_backup_log
rm -f "$build"/corvane_*.deb
(cd "$build" && cpack -G DEB -C Release)
deb=$(ls "$build"/corvane_*.deb)
echo "$deb"
