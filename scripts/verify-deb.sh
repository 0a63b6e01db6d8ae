#!/usr/bin/env bash
# Checks the Debian package in a bare Debian 12 (debootstrap --variant=minbase): `apt install
# ./corvane_*.deb` resolves and installs everything it needs, `corvane-cli --help` runs and names
# the per-user data folder, and the GUI shows its main window under Xvfb (the host's X server,
# reached from inside the chroot through its socket). Run as root; not part of ./test (it needs
# root and the network to the configured Debian mirror, and takes minutes).
#
#   scripts/verify-deb.sh [path/to/corvane_<version>_amd64.deb]
#
# The base system is made once in $CORVANE_VERIFY_DIR/base (default /var/tmp/corvane-verify-deb)
# from the mirror of this machine's apt sources, and copied afresh for every run. A screenshot
# of the main window is left in $CORVANE_VERIFY_DIR/main-window.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$top"/build-deb/corvane_*_amd64.deb 2>/dev/null | head -1)}
work=${CORVANE_VERIFY_DIR:-/var/tmp/corvane-verify-deb}
base=$work/base
root=$work/root
title='Corvane数据库工具'

fail() {
  echo "verify-deb.sh: $*" >&2
  exit 1
}
[ "$(id -u)" = 0 ] || fail "run as root (debootstrap and chroot)"
[ -f "$deb" ] || fail "no package: give its path or run scripts/package-deb.sh first"
for tool in debootstrap Xvfb xdotool import; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (apt-get install debootstrap xvfb xdotool imagemagick)"
done

# The mirror this machine's apt uses: the first URIs of a Debian deb822 source, else the first
# deb line of sources.list.
mirror=
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
fi
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" { print ($2 ~ /^\[/ ? $3 : $2); exit }' /etc/apt/sources.list)
fi
[ -n "$mirror" ] || fail "no Debian mirror found in this machine's apt sources"

mkdir -p "$work"
if [ ! -f "$base/.complete" ]; then
  rm -rf "$base"
  echo "== debootstrap --variant=minbase bookworm from $mirror"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed (mirror $mirror unreachable?); see $work/debootstrap.log"
  touch "$base/.complete"
fi

mounted=()
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" || true
  done
}
trap cleanup EXIT
bind() {
  mkdir -p "$root$1"
  mount --bind "$1" "$root$1"
  mounted+=("$root$1")
}

rm -rf "$root"
cp -a "$base" "$root"
# The same archive suites as this machine (updates and security too), when it has them.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
  rm -f "$root/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
bind /proc
bind /dev
mkdir -p "$root/tmp/.X11-unix"
bind /tmp/.X11-unix
cp "$deb" "$root/tmp/"
name=$(basename "$deb")

echo "== apt install ./$name"
chroot "$root" apt-get update -q >"$work/apt-update.log" 2>&1 ||
  fail "apt-get update failed in the chroot; see $work/apt-update.log"
chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c "cd /tmp && apt install -y -q ./$name" \
  >"$work/apt-install.log" 2>&1 || fail "apt install ./$name failed; see $work/apt-install.log"
tail -n 3 "$work/apt-install.log"
chroot "$root" dpkg -s corvane | grep -E '^(Version|Depends):'

# An ordinary user: for root the program folder would be writable.
chroot "$root" useradd -m operator2 2>/dev/null || true
as_user() { chroot --userspec=operator2:operator2 "$root" env HOME=/home/operator2 LANG=C.UTF-8 "$@"; }

echo "== corvane-cli --help"
help=$(as_user corvane-cli --help) || fail "corvane-cli --help failed"
echo "$help" | tail -n 2
echo "$help" | grep -q '数据文件夹: /home/operator2/.local/share/Corvane/' ||
  fail "--help does not name the per-user folder"
[ -f "$root/home/operator2/.local/share/Corvane/Backup.mdb" ] ||
  fail "the per-user folder was not given Backup.mdb"

# root can write to /usr/lib/corvane, and still keeps its files out of the package's.
chroot "$root" env HOME=/root corvane-cli --help | grep -q '数据文件夹: /root/.local/share/Corvane/' ||
  fail "--help run by root does not name root's per-user folder"
[ -z "$(find "$root/usr/lib/corvane" -type f -newer "$root/tmp/$name")" ] ||
  fail "a run changed the program folder"

echo "== corvane under Xvfb"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
sleep 1
as_user env DISPLAY="$display" QT_QPA_PLATFORM=xcb corvane >"$work/gui.log" 2>&1 &
gui_pid=$!
found=
for _ in $(seq 1 30); do
  sleep 1
  if DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
    found=yes
    break
  fi
  kill -0 "$gui_pid" 2>/dev/null || break
done
if [ -n "$found" ]; then
  sleep 1
  DISPLAY=$display import -window root "$work/main-window.png"
fi
kill "$gui_pid" 2>/dev/null || true
wait "$gui_pid" 2>/dev/null || true
[ -n "$found" ] || fail "no window \"$title\" appeared; see $work/gui.log"
echo "main window \"$title\" shown; screenshot $work/main-window.png"
echo "verify-deb.sh: all checks passed"
