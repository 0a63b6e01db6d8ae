#!/usr/bin/env bash
# unixODBC's isql as an independent client of corvane-sandbox. Without -e it prepares every
# line (SQLPrepare + SQLExecute), which FreeTDS sends as RPC (sp_prepexec).
# isql takes the password on its command line, so this test uses a throwaway one.
set -euo pipefail
sandbox=$1
isql=$2
driver=$3
. "$(dirname "$0")/script_sandbox.sh"

start_sandbox --server-name ISQLBOX --statement-log "$work/statements.jsonl"

cat > "$work/odbc.ini" <<INI
[sandbox]
Driver=$driver
Server=127.0.0.1
Port=$port
TDS_Version=7.4
Encryption=off
ClientCharset=UTF-8
INI

fail() { echo "FAILED: $1"; exit 1; }
for mode in prepared direct; do
  flags=(-b -v)
  [ "$mode" = direct ] && flags+=(-e)
  output=$(ODBCINI="$work/odbc.ini" ODBCSYSINI=/etc timeout 30 "$isql" "${flags[@]}" sandbox sa "$password" 2>&1 <<'SQL'
SELECT 40 + 2 AS answer, CAST(N'账套' AS nvarchar(20)) AS name
SELECT @@SERVERNAME AS server
SELECT * FROM dbo.NoSuchTable
SQL
) || true
  echo "--- $mode"
  echo "$output"
  grep -q 'answer' <<<"$output" || fail "$mode: column name"
  grep -qE '\| 42 +\| 账套 *\|' <<<"$output" || fail "$mode: row values"
  grep -q 'ISQLBOX' <<<"$output" || fail "$mode: @@SERVERNAME"
  grep -q "Invalid object name 'dbo.NoSuchTable'." <<<"$output" || fail "$mode: error 208"
done
# Both paths reach the engine: the line is logged once as RPC and once as a batch.
[ "$(grep -c '"SELECT 40 + 2 AS answer' "$work/statements.jsonl")" -eq 2 ] || fail "statement log"
echo "isql script test passed"
