# Sourced by the client script tests (tsql, bsqldb, isql): a work folder removed at exit, a
# throwaway sa password in $password (these clients take it on their command line), and
# start_sandbox. The caller has set -euo pipefail and $sandbox (the corvane-sandbox binary).
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

password="Throwaway#$RANDOM$RANDOM"
printf 'sa\t%s\tsysadmin\n' "$password" > "$work/logins"
chmod 600 "$work/logins"

# start_sandbox [more arguments]: the sandbox on a free loopback port, its data in
# $work/instance and its output in $work/out; sets $pid and $port.
start_sandbox() {
  "$sandbox" --data "$work/instance" --port 0 --logins "$work/logins" "$@" > "$work/out" &
  pid=$!
  for _ in $(seq 1 100); do
    grep -q '^listening ' "$work/out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/out")
  [ -n "$port" ] || { echo "sandbox did not start"; exit 1; }
}
