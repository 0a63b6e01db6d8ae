#!/usr/bin/env bash
# FreeTDS's tsql with each encryption setting against each TLS mode of corvane-sandbox, what
# the session says of itself in sys.dm_exec_connections, and a certificate of our own given
# with --tls-cert / --tls-key (made here with the openssl tool when it is installed).
# tsql takes the password on its command line, so this test uses a throwaway one.
set -euo pipefail
sandbox=$1
tsql=$2
openssl=${3:-}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $1"; exit 1; }

password="Throwaway#$RANDOM$RANDOM"
printf 'sa\t%s\tsysadmin\n' "$password" > "$work/logins"
chmod 600 "$work/logins"

# start NAME [options...]: a sandbox of its own; sets $port.
start() {
  local name=$1
  shift
  "$sandbox" --data "$work/$name" --port 0 --logins "$work/logins" "$@" \
    > "$work/$name.out" 2> "$work/$name.err" &
  pids+=($!)
  for _ in $(seq 1 100); do
    grep -q '^listening ' "$work/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/$name.out")
  [ -n "$port" ] || { cat "$work/$name.err"; fail "sandbox $name did not start"; }
}

# encryptOption PORT SETTING: TRUE, FALSE, or refused when tsql could not log on.
encryptOption() {
  printf '[global]\n\ttds version = 7.4\n\tencryption = %s\n' "$2" > "$work/freetds.conf"
  local output
  output=$(FREETDSCONF="$work/freetds.conf" timeout 30 "$tsql" -H 127.0.0.1 -p "$1" -U sa \
    -P "$password" 2>&1 <<'SQL'
SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID
go
exit
SQL
  ) || true
  grep -xE 'TRUE|FALSE' <<<"$output" | head -1 || echo refused
}

# check MODE-NAME PORT off request require: the expected answers for the three settings.
check() {
  local name=$1 at=$2
  shift 2
  local setting expected got
  for setting in off request require; do
    expected=$1
    shift
    got=$(encryptOption "$at" "$setting")
    echo "$name, encryption = $setting: $got"
    [ "$got" = "$expected" ] || fail "$name with encryption = $setting: $got, not $expected"
  done
}

start default
check "self-signed" "$port" FALSE FALSE TRUE
start forced --force-encryption on
check "forced" "$port" refused TRUE TRUE
start plain --tls off
check "tls off" "$port" FALSE FALSE refused

# Contradictory or unusable TLS options stop the start with a reason.
for args in "--tls maybe" "--force-encryption yes" "--tls off --force-encryption on" \
            "--tls-cert $work/missing.pem"; do
  # shellcheck disable=SC2086
  if "$sandbox" --data "$work/never" --port 0 $args > /dev/null 2> "$work/refused.err"; then
    fail "started with $args"
  fi
  head -1 "$work/refused.err" | grep -q -- "${args%% *}" || fail "no reason given for $args"
done

if [ -n "$openssl" ]; then
  "$openssl" req -x509 -newkey rsa:2048 -nodes -subj /CN=sandbox-test -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null
  start owncert --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" --force-encryption on
  check "own certificate, forced" "$port" refused TRUE TRUE
  # A key of another certificate: no start, and the reason names the key file.
  "$openssl" req -x509 -newkey rsa:2048 -nodes -subj /CN=other -days 2 \
    -keyout "$work/other.pem" -out "$work/other-cert.pem" 2> /dev/null
  if "$sandbox" --data "$work/never" --port 0 --tls-cert "$work/cert.pem" \
       --tls-key "$work/other.pem" > /dev/null 2> "$work/mismatch.err"; then
    fail "started with a key of another certificate"
  fi
  grep -q "other.pem" "$work/mismatch.err" || { cat "$work/mismatch.err"; fail "key not named"; }
fi
echo "PASSED"
