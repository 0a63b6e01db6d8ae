#!/usr/bin/env bash
# FreeTDS's bsqldb, a DB-Library client, as another independent client of corvane-sandbox:
# variables, #tables, SELECT INTO and EXEC sp_executesql with an OUTPUT argument.
# bsqldb takes the password on its command line, so this test uses a throwaway one.
set -euo pipefail
sandbox=$1
bsqldb=$2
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
"$sandbox" --data "$work/instance" --port 0 --logins "$work/logins" > "$work/out" &
pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening ' "$work/out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/out")
[ -n "$port" ] || { echo "sandbox did not start"; exit 1; }

cat > "$work/script.sql" <<'SQL'
DECLARE @r int, @label nvarchar(20) = N'dblib total'
CREATE TABLE #s (n int NOT NULL)
INSERT INTO #s VALUES (20), (22)
SELECT n INTO #copy FROM #s
EXEC sp_executesql N'SELECT @o = SUM(n) FROM #copy', N'@o int OUTPUT', @o = @r OUTPUT
SELECT @label AS label, @r AS total
go
SELECT @r
go
SQL
output=$(TDSVER=7.4 timeout 30 "$bsqldb" -S "127.0.0.1:$port" -U sa -P "$password" \
  -i "$work/script.sql" 2>&1) || true
echo "$output"

fail() { echo "FAILED: $1"; exit 1; }
grep -qE '^dblib total[[:space:]]+42$' <<<"$output" || fail "variables, #tables, OUTPUT"
grep -q 'Msg 137, Level 15' <<<"$output" || fail "137 in the next batch"
grep -q 'Must declare the scalar variable "@r".' <<<"$output" || fail "137 text"
echo "bsqldb script test passed"
