#!/usr/bin/env bash
# Starts the demo: a sandbox server on loopback with a few account sets, a loopback discovery
# responder that names one more server (127.0.0.1\BRANCH, an instance name of the same sandbox,
# found through the responder), and the tool pointed at both.
# Everything lives under demo/ (ignored by git); delete it to start over.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${CORVANE_BUILD_DIR:-$top/build}/bin
demo=${CORVANE_DEMO_DIR:-$top/demo}
port=${CORVANE_DEMO_PORT:-14330}
ssrp_port=${CORVANE_DEMO_SSRP_PORT:-14340}

mkdir -p "$demo/home"
# The demo's own program directory: the files the tool expects beside it.
for f in ztdb.sql Backup.mdb; do
  [ -e "$demo/home/$f" ] || { [ -e "$bin/$f" ] && cp "$bin/$f" "$demo/home/$f"; } || true
done
if [ -d "$bin/data" ] && [ ! -d "$demo/home/data" ]; then cp -r "$bin/data" "$demo/home/data"; fi
# The demo's local server is the sandbox: there is no service to start.
if [ ! -e "$demo/home/corvane.ini" ]; then
  printf '[Server]\nStartServiceCommand=\n' > "$demo/home/corvane.ini"
fi

# sa keeps an empty password, like a fresh local install: the logon dialog probes the local
# server as sa with no password and only then lists the servers on the network.
# The operator logs on as "demo", whose password is made once per demo instance and kept
# beside it, readable by this user only.
if [ ! -s "$demo/logins" ]; then
  (umask 077
   printf 'demo\tDemo#%s\tsysadmin\n' "$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')" > "$demo/logins")
fi
password=$(cut -f2 "$demo/logins")

init_args=()
if [ ! -d "$demo/instance" ]; then
  init_args=(--init-script "$top/scripts/demo-seed.sql")
fi

"$bin/corvane-sandbox" --data "$demo/instance" --port "$port" --logins "$demo/logins" \
  --server-name DEMOSERVER --ssrp-port "$ssrp_port" --ssrp-extra '127.0.0.1\BRANCH' \
  --statement-log "$demo/statements.log" "${init_args[@]}" > "$demo/sandbox.out" 2>&1 &
sandbox_pid=$!
trap 'kill $sandbox_pid 2>/dev/null || true; wait $sandbox_pid 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  grep -q '^listening ' "$demo/sandbox.out" 2>/dev/null && break
  kill -0 $sandbox_pid 2>/dev/null || { cat "$demo/sandbox.out"; exit 1; }
  sleep 0.1
done

export CORVANE_HOME="$demo/home"
export CORVANE_LOCAL_SERVER="127.0.0.1,$port"
export CORVANE_DISCOVERY="127.0.0.1:$ssrp_port"

cat <<MSG
Demo sandbox listening on 127.0.0.1:$port (server "(Local)" in the tool).
Log on with login: demo   password: $password   (or sa with an empty password)
Statements the tool sends are logged to $demo/statements.log
MSG

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: the sandbox keeps running; press Ctrl-C to stop it."
  echo "(scripts/screenshots.sh shows the windows as pictures.)"
  wait $sandbox_pid
else
  "$bin/corvane"
fi
