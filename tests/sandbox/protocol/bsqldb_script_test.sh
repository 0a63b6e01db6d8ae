#!/usr/bin/env bash
# FreeTDS's bsqldb, a DB-Library client, as another independent client of corvane-sandbox:
# variables, #tables, SELECT INTO and EXEC sp_executesql with an OUTPUT argument.
# bsqldb takes the password on its command line, so this test uses a throwaway one.
set -euo pipefail
sandbox=$1
bsqldb=$2
. "$(dirname "$0")/script_sandbox.sh"

start_sandbox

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
