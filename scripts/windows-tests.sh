#!/usr/bin/env bash
# Runs the Windows build (scripts/windows-build.sh) under Wine, headless (Xvfb), against a Linux
# sandbox on 127.0.0.1 from the Linux build:
#   the CLI's --help; `databases` and `backup --verify` over ODBC; the core unit tests built for
#   Windows; the GUI starting, logging on and opening the backup dialog (screenshots checked for
#   the window's caption); the installer installing silently and its CLI running.
# Wine's odbc32 hands every call to the host's unixODBC, so the test corvane.ini names FreeTDS's
# driver by its Linux path. Screenshots of the Windows build go to docs/screenshots/ (or
# $CORVANE_SCREENSHOT_DIR).
#   CORVANE_WINDOWS_DIR  the Windows build (default: build-windows)
#   CORVANE_BUILD_DIR    the Linux build holding corvane-sandbox (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${CORVANE_WINDOWS_DIR:-$top/build-windows}
linux_bin=${CORVANE_BUILD_DIR:-$top/build}/bin
shots=${CORVANE_SCREENSHOT_DIR:-$top/docs/screenshots}
program=$out/Corvane
freetds=$(find /usr/lib/x86_64-linux-gnu/odbc /usr/lib/odbc -name libtdsodbc.so 2>/dev/null | head -n 1 || true)
[ -x "$program/corvane-cli.exe" ] || { echo "windows-tests: no $program: run scripts/windows-build.sh" >&2; exit 1; }
[ -x "$linux_bin/corvane-sandbox" ] || { echo "windows-tests: no $linux_bin/corvane-sandbox: build for Linux first" >&2; exit 1; }
[ -n "$freetds" ] || { echo "windows-tests: FreeTDS's ODBC driver is missing (tdsodbc)" >&2; exit 1; }

work=$(mktemp -d /tmp/corvane-wine.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A Wine of its own per run, Chinese like the machines the tool is for (code page 936).
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=zh_CN.UTF-8
export CORVANE_DISCOVERY=127.0.0.1:9
passed=0
failed=0
started=$(date +%s)
step_started=$started
ok() { passed=$((passed + 1)); echo "windows-tests: ok   $1 ($(($(date +%s) - step_started)) s)"; step_started=$(date +%s); }
bad() { failed=$((failed + 1)); echo "windows-tests: FAIL $1" >&2; step_started=$(date +%s); }

# --- the display, the window manager and the Wine prefix ----------------------------------------
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "windows-tests: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wineboot --init >/dev/null 2>&1
# Latin text falls back to a serif font unless the dialog fonts map to one that has it.
for font in "MS Shell Dlg" "MS Shell Dlg 2" SimSun "Microsoft YaHei" Tahoma; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "$font" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
done
timeout 120 wineserver -w || true
ok "Wine prefix"

# --- the CLI's help --------------------------------------------------------------------------------
if wine "$program/corvane-cli.exe" --help </dev/null >"$work/help.txt" 2>&1 && grep -q '用法: corvane-cli' "$work/help.txt"; then
  ok "corvane-cli.exe --help"
else
  cat "$work/help.txt" >&2; bad "corvane-cli.exe --help"
fi

# --- a Linux sandbox, and a program folder that talks to it through FreeTDS ----------------------
printf 'wine\tWine#%s\tsysadmin\n' "$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')" >"$work/logins"
password=$(cut -f2 "$work/logins")
"$linux_bin/corvane-sandbox" --data "$work/instance" --port 0 --logins "$work/logins" \
  --server-name WINETEST --init-script "$top/scripts/demo-seed.sql" >"$work/sandbox.out" 2>&1 &
pids+=($!)
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/sandbox.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/sandbox.out" >&2; echo "windows-tests: the sandbox did not start" >&2; exit 1; }
home=$work/home
mkdir -p "$home" "$work/backups"
cp "$program/Backup.mdb" "$program/ztdb.sql" "$home/"
printf '[Server]\nOdbcDriver=%s\nLocalServer=127.0.0.1,%s\nStartServiceCommand=\n' "$freetds" "$port" >"$home/corvane.ini"
cli() { CORVANE_HOME=$home CORVANE_PASSWORD=$password wine "$program/corvane-cli.exe" --login wine "$@" </dev/null; }

if cli databases >"$work/databases.txt" 2>&1 && grep -q 'ZT001' "$work/databases.txt" && grep -q '演示账套2026' "$work/databases.txt"; then
  ok "corvane-cli.exe databases (ODBC through the host's FreeTDS)"
else
  cat "$work/databases.txt" >&2; bad "corvane-cli.exe databases"
fi
if cli backup ZT001 --folder "$work/backups" --verify >"$work/backup.txt" 2>&1 &&
  [ -n "$(find "$work/backups" -type f -size +0 2>/dev/null)" ]; then
  ok "corvane-cli.exe backup ZT001 --verify"
else
  cat "$work/backup.txt" >&2; bad "corvane-cli.exe backup ZT001 --verify"
fi
if cli backup-log >"$work/backup-log.txt" 2>&1 && grep -q 'ZT001' "$work/backup-log.txt"; then
  ok "corvane-cli.exe backup-log (the Windows SQLite build)"
else
  cat "$work/backup-log.txt" >&2; bad "corvane-cli.exe backup-log"
fi

# --- the core unit tests built for Windows ----------------------------------------------------------
# Nothing is left out: what fails under Wine alone goes here with its reason, as an -E pattern.
wine_excluded=''
ctest_args=(--test-dir "$out/build" -L unit --timeout 120 -j "$(nproc)" --output-on-failure)
[ -z "$wine_excluded" ] || ctest_args+=(-E "$wine_excluded")
if ctest "${ctest_args[@]}" >"$work/ctest.txt" 2>&1; then
  ok "unit tests under Wine: $(grep -E 'tests passed' "$work/ctest.txt")"
else
  cat "$work/ctest.txt" >&2; bad "unit tests under Wine: $(grep -E 'tests passed|tests failed' "$work/ctest.txt")"
fi

# --- the GUI: start, log on as sa (empty password, the sandbox's default), open the backup dialog --
# window TITLE [SECONDS]: the id of the visible window titled TITLE, waiting up to SECONDS (60).
# Titles are compared here: xdotool's --name pattern does not match the Chinese titles Wine sets.
window() {
  local w _
  for _ in $(seq 1 $((${2:-60} * 2))); do
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
    done
    sleep 0.5
  done
  return 1
}
# shot FILE: the screen down to the main window's lower edge (with its title bar) as a PNG,
# checked to show more than an empty screen.
shot() {
  local X Y WIDTH HEIGHT SCREEN crop=
  eval "$(xdotool getwindowgeometry --shell "$main" 2>/dev/null)" &&
    crop="-crop $((X + WIDTH + 1))x$((Y + HEIGHT + 1))+0+0"
  # shellcheck disable=SC2086 # crop is empty or two words
  import -window root $crop "$1" 2>/dev/null && [ "$(identify -format '%k' "$1")" -gt 50 ]
}
# menu N: the Nth entry of the main window's menu 操作, from the keyboard.
menu() {
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key --clearmodifiers alt
  sleep 0.5
  xdotool key Down # opens the menu on its first entry
  sleep 0.3
  local i
  for ((i = 1; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
}
mkdir -p "$shots"
CORVANE_HOME=$home wine "$program/corvane.exe" </dev/null >"$work/gui.txt" 2>&1 &
gui=$!
pids+=($gui)
gui_ok=0
if main=$(window 'Corvane数据库工具'); then
  sleep 2 # past the splash
  shot "$shots/windows-main-window.png" || true
  menu 1 # 连接数据库
  # A key pressed while the window was still settling may be lost: once more before giving up.
  logon=$(window '连接服务器' 15) || { menu 1; logon=$(window '连接服务器') || true; }
  if [ -n "$logon" ]; then
    sleep 1
    if shot "$shots/windows-logon-over-main.png"; then
      ok "GUI under Wine: main window and logon dialog ($shots/windows-logon-over-main.png)"
    else
      bad "GUI under Wine: screenshot of the logon dialog"
    fi
    xdotool windowactivate --sync "$logon" 2>/dev/null || true
    xdotool key Return # 连接, the default button: (Local) as sa
    # Connected is told in a message box; Return closes it, and the logon dialog with it.
    if told=$(window '信息提示'); then
      xdotool windowactivate --sync "$told" 2>/dev/null || true
      xdotool key Return
      sleep 1
      menu 3 # 备份数据库, enabled once logged on
      window '备份数据库' 15 >/dev/null || menu 3
      if window '备份数据库' >/dev/null && sleep 1 && shot "$shots/windows-backup-dialog.png"; then
        gui_ok=1
        ok "GUI under Wine: logged on, backup dialog open ($shots/windows-backup-dialog.png)"
      fi
    fi
  fi
fi
if [ $gui_ok -eq 0 ]; then
  import -window root "$out/wine-gui-failure.png" 2>/dev/null || true
  echo "windows-tests: the screen at the failure: $out/wine-gui-failure.png; visible windows:" >&2
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do xdotool getwindowname "$w" >&2; done
  cat "$work/gui.txt" >&2
  bad "GUI under Wine: logon and backup dialog"
fi
kill "$gui" 2>/dev/null || true
wine taskkill /f /im corvane.exe >/dev/null 2>&1 || true

# --- the installer --------------------------------------------------------------------------------
installed=$WINEPREFIX/drive_c/Corvane
wine "$out/corvane-setup.exe" /S '/D=C:\Corvane' >/dev/null 2>&1 || true
timeout 120 wineserver -w || true
if [ -f "$installed/corvane-cli.exe" ]; then
  if CORVANE_HOME=$home wine 'C:\Corvane\corvane-cli.exe' --help 2>&1 | grep -q '用法: corvane-cli' &&
    [ -f "$installed/uninstall.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] &&
    [ -f "$installed/installed.txt" ]; then
    ok "corvane-setup.exe /S /D=C:\\Corvane, then the installed corvane-cli.exe"
  else
    bad "the installed corvane-cli.exe"
  fi
else
  bad "corvane-setup.exe /S /D=C:\\Corvane installed nothing"
fi

echo "windows-tests: took $(($(date +%s) - started)) s"
echo "windows-tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
