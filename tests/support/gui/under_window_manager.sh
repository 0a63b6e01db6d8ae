#!/bin/sh
# Runs a test program on a desktop of its own: a new X server (Xvfb) with a window manager
# (openbox), so that a window's close can be sent the way a person's arrives, through the window
# manager. Exits 77 (skipped) where the tools are missing. Two of these started at once may pick
# the same display (xvfb-run -a): the desktop tests hold one CTest resource lock.
for tool in xvfb-run openbox wmctrl xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "under_window_manager: no $tool" >&2; exit 77; }
done
exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" sh -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    # Wait until the window manager has taken over the screen.
    i=0
    until wmctrl -m >/dev/null 2>&1 || [ $i -ge 100 ]; do i=$((i + 1)); sleep 0.1; done
    CORVANE_WINDOW_MANAGER=1 QT_QPA_PLATFORM=xcb "$@"
    status=$?
    kill "$wm" 2>/dev/null
    exit $status
' under_window_manager "$@"
