#!/usr/bin/env bash
# Builds Corvane for 64-bit Windows on Debian 12, from Debian's packages and source packages only:
#   build-windows/Corvane/          the program folder (runs when copied to a Windows machine)
#   build-windows/corvane-setup.exe the 64-bit installer (NSIS; /S installs silently)
#   build-windows/build/            the CMake tree (the Windows test programs are in its bin/)
# Installs what is missing (MinGW-w64 posix toolchain, Wine, NSIS, deb-src entries), then builds
# a minimal shared Qt 6 for the MinGW target from Debian's qt6-base source, SQLite from Debian's
# source and GoogleTest from /usr/src/googletest. Those three are cached outside the checkout in
# ${XDG_CACHE_HOME:-~/.cache}/corvane/, keyed by their version, the compiler version and the flags,
# so a warm run only builds the tool. (It installs xdotool too, for scripts/windows-tests.sh.)
#   CORVANE_BUILD_JOBS     parallel jobs (default: all cores)
#   CORVANE_WINDOWS_DIR    output folder (default: build-windows in the checkout)
#   CORVANE_CACHE_DIR      cache folder (default: ${XDG_CACHE_HOME:-~/.cache}/corvane)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${CORVANE_WINDOWS_DIR:-$top/build-windows}
cache=${CORVANE_CACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/corvane}
jobs=${CORVANE_BUILD_JOBS:-$(nproc)}
toolchain=$top/cmake/mingw-w64-x86_64.cmake
mingw=x86_64-w64-mingw32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$cache/wine}

started=$(date +%s)
step_started=$started
say() { echo "windows-build: $*"; }
fail() { echo "windows-build: $*" >&2; exit 1; }
timing() {
  local now
  now=$(date +%s)
  say "$1 took $((now - step_started)) s"
  step_started=$now
}

# --- packages -----------------------------------------------------------------------------------
"$top/scripts/setup.sh"
packages=(
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis dpkg-dev tcl xdotool
  cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-translations-l10n googletest zstd
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
timing "packages"

# deb-src entries mirroring the deb ones, so that apt-get source finds Debian's sources.
have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! have_deb_src; then
  say "adding deb-src entries beside the deb ones"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/corvane-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/corvane-deb-src.list >/dev/null
  fi
  have_deb_src || fail "no deb entries found to mirror as deb-src in /etc/apt"
  "${sudo_cmd[@]}" apt-get update -qq
fi

# fetch_source PACKAGE DIR: Debian's source of PACKAGE unpacked in DIR (once).
fetch_source() {
  local package=$1 dir=$2
  if [ -z "$(find "$dir" -mindepth 2 -maxdepth 2 -name debian -type d 2>/dev/null)" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    say "apt-get source $package" >&2
    if ! (cd "$dir" && apt-get source -qq "$package" >"$dir.log" 2>&1); then
      cat "$dir.log" >&2
      rm -rf "$dir"
      fail "could not download the source package '$package' (apt-get source $package failed; see above)"
    fi
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

source_version() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1; }
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
hash_of() { printf '%s\n' "$@" | sha256sum | cut -c1-12; }

# --- Qt for the MinGW target ---------------------------------------------------------------------
qt_flags=(
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  # FEATURE_opengl=OFF alone fails in qwindowswindow.cpp (QOpenGLStaticContext).
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF
  # Debian's repacked tarball has no src/3rdparty/wintab.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DFEATURE_openssl=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
)
qt_version=$(source_version qt6-base)
[ -n "$qt_version" ] || fail "apt knows no source package 'qt6-base' (deb-src entries missing?)"
qt_prefix=$cache/qt-${qt_version%%+*}-$gcc_version-$(hash_of "$qt_version" "${qt_flags[@]}")
if [ ! -f "$qt_prefix/.complete" ]; then
  qt_src=$(fetch_source qt6-base "$cache/src/qt6-base-$qt_version")
  say "building Qt $qt_version for $mingw into $qt_prefix ($jobs jobs)"
  rm -rf "$qt_prefix" "$cache/build/qt"
  mkdir -p "$cache/build"
  cmake -S "$qt_src" -B "$cache/build/qt" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${qt_flags[@]}" >"$cache/build/qt-configure.log" 2>&1 ||
    { tail -n 40 "$cache/build/qt-configure.log" >&2; fail "Qt configure failed"; }
  cmake --build "$cache/build/qt" --parallel "$jobs" >"$cache/build/qt-build.log" 2>&1 ||
    { tail -n 40 "$cache/build/qt-build.log" >&2; fail "Qt build failed"; }
  cmake --install "$cache/build/qt" >/dev/null
  touch "$qt_prefix/.complete"
  rm -rf "$cache/build/qt" "$cache/src/qt6-base-$qt_version"
  timing "Qt (cold)"
else
  say "Qt from the cache: $qt_prefix"
fi

# --- SQLite: the amalgamation, a static library --------------------------------------------------
sqlite_version=$(source_version sqlite3)
[ -n "$sqlite_version" ] || fail "apt knows no source package 'sqlite3'"
sqlite_flags=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION)
sqlite_prefix=$cache/sqlite-$sqlite_version-$gcc_version-$(hash_of "${sqlite_flags[@]}")
if [ ! -f "$sqlite_prefix/.complete" ]; then
  sqlite_src=$(fetch_source sqlite3 "$cache/src/sqlite3-$sqlite_version")
  say "building SQLite $sqlite_version for $mingw"
  rm -rf "$sqlite_prefix" "$cache/build/sqlite"
  mkdir -p "$cache/build/sqlite" "$sqlite_prefix/include" "$sqlite_prefix/lib"
  if [ -f "$sqlite_src/sqlite3.c" ]; then
    amalgamation=$sqlite_src
  else
    # The full source tree: its makefile writes the amalgamation (needs only a host compiler and tclsh).
    (cd "$cache/build/sqlite" && "$sqlite_src/configure" --disable-tcl >/dev/null &&
      make -s sqlite3.c >/dev/null) || fail "making the SQLite amalgamation failed"
    amalgamation=$cache/build/sqlite
  fi
  "$mingw-gcc-posix" "${sqlite_flags[@]}" -c "$amalgamation/sqlite3.c" -o "$cache/build/sqlite/sqlite3.o"
  "$mingw-ar" rcs "$sqlite_prefix/lib/libsqlite3.a" "$cache/build/sqlite/sqlite3.o"
  cp "$amalgamation/sqlite3.h" "$amalgamation/sqlite3ext.h" "$sqlite_prefix/include/"
  touch "$sqlite_prefix/.complete"
  rm -rf "$cache/build/sqlite"
  timing "SQLite"
fi

# --- GoogleTest ----------------------------------------------------------------------------------
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gtest_prefix=$cache/googletest-$gtest_version-$gcc_version
if [ ! -f "$gtest_prefix/.complete" ]; then
  say "building GoogleTest $gtest_version for $mingw"
  rm -rf "$gtest_prefix" "$cache/build/gtest"
  cmake -S /usr/src/googletest -B "$cache/build/gtest" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$cache/build/gtest" --parallel "$jobs" >/dev/null
  cmake --install "$cache/build/gtest" >/dev/null
  touch "$gtest_prefix/.complete"
  rm -rf "$cache/build/gtest"
  timing "GoogleTest"
fi

# --- the tool ------------------------------------------------------------------------------------
build=$out/build
export CORVANE_CROSS_ROOTS="$qt_prefix;$sqlite_prefix;$gtest_prefix"
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -qF "CORVANE_CROSS_ROOTS:STRING=$CORVANE_CROSS_ROOTS" "$build/CMakeCache.txt"; then
  rm -rf "$build"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVANE_CROSS_ROOTS:STRING="$CORVANE_CROSS_ROOTS" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
fi
cmake --build "$build" --parallel "$jobs"
timing "the tool"

# The program folder: the product component (no sandbox, no tests) with its runtime beside it.
rm -rf "$out/Corvane"
cmake --install "$build" --component corvane --prefix "$out/Corvane.install" >/dev/null
mv "$out/Corvane.install/bin" "$out/Corvane"
rm -rf "$out/Corvane.install"
# Stripped: the installer shrinks from about 16 MB to about 9 MB.
find "$out/Corvane" \( -name '*.exe' -o -name '*.dll' \) -exec "$mingw-strip" --strip-unneeded {} +
makensis -V2 -DSOURCE_DIR="$out/Corvane" -DOUTPUT="$out/corvane-setup.exe" \
  -DMARKER="$top/dist/installed.txt" \
  -DVERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" \
  "$top/dist/windows/corvane.nsi"
timing "program folder and installer"
say "program folder: $out/Corvane"
say "installer:      $out/corvane-setup.exe"
say "whole build took $(($(date +%s) - started)) s"
