#!/usr/bin/env bash
# FreeTDS's tsql as an independent client of corvane-sandbox.
# tsql takes the password on its command line, so this test uses a throwaway one.
set -euo pipefail
sandbox=$1
tsql=$2
. "$(dirname "$0")/script_sandbox.sh"

"$sandbox" --help | grep -q -- '--statement-log' || { echo "FAILED: --help"; exit 1; }

cat > "$work/init.sql" <<'SQL'
CREATE DATABASE [Seeded]
GO
USE [Seeded]
GO
CREATE TABLE dbo.Account ([Code] nvarchar(20) NOT NULL, [Name] nvarchar(100) NOT NULL)
INSERT INTO dbo.Account VALUES (N'1001', N'库存现金')
GO
SQL

start_sandbox --server-name TSQLBOX --init-script "$work/init.sql"

output=$(TDSVER=7.4 timeout 30 "$tsql" -H 127.0.0.1 -p "$port" -U sa -P "$password" 2>&1 <<'SQL'
SELECT 40 + 2 AS answer, N'账套' AS name
go
PRINT 'printed by the server'
go
SELECT * FROM dbo.NoSuchTable
go
SELECT @@SERVERNAME
go
SELECT Code, Name FROM Seeded.dbo.Account
go
DECLARE @total int = 0, @label nvarchar(20)
CREATE TABLE #staged (n int NOT NULL)
INSERT INTO #staged VALUES (20), (22)
SELECT @total = @total + n FROM #staged
SET @label = N'staged total'
SELECT @label AS label, @total AS total
go
DECLARE @twice int
EXEC sp_executesql N'SET @out = @in * 2', N'@in int, @out int OUTPUT', @in = 21, @out = @twice OUTPUT
SELECT N'twice' AS what, @twice AS v
go
SELECT @total
go
IF OBJECT_ID(N'Seeded.dbo.Account', N'U') IS NOT NULL BEGIN PRINT 'account table exists' END ELSE PRINT 'no account table'
go
RAISERROR(N'raised %d of %s', 16, 1, 42, N'many')
go
SET LANGUAGE 简体中文
SELECT @@LANGUAGE + N'/' + CAST(@@DATEFIRST AS nvarchar(2)) AS lang
go
exit
SQL
) || true
echo "$output"

fail() { echo "FAILED: $1"; exit 1; }
grep -q 'answer' <<<"$output" || fail "column name"
grep -qE '^42[[:space:]]+账套$' <<<"$output" || fail "row values"
grep -q 'printed by the server' <<<"$output" || fail "PRINT message"
grep -q 'Msg 208' <<<"$output" || fail "error 208"
grep -q "Invalid object name 'dbo.NoSuchTable'." <<<"$output" || fail "error text"
grep -q 'TSQLBOX' <<<"$output" || fail "@@SERVERNAME"
grep -qE '^1001[[:space:]]+库存现金$' <<<"$output" || fail "data from the init script"
grep -qE '^staged total[[:space:]]+42$' <<<"$output" || fail "variables over a #table"
grep -qE '^twice[[:space:]]+42$' <<<"$output" || fail "EXEC sp_executesql with OUTPUT"
grep -q 'Must declare the scalar variable "@total".' <<<"$output" || fail "variables end with their batch"
grep -q 'account table exists' <<<"$output" || fail "IF with OBJECT_ID"
grep -q 'no account table' <<<"$output" && fail "the ELSE branch ran too"
grep -q 'Msg 50000 (severity 16, state 1)' <<<"$output" || fail "RAISERROR's number"
grep -q 'raised 42 of many' <<<"$output" || fail "RAISERROR's text"
grep -qE '^简体中文/7$' <<<"$output" || fail "SET LANGUAGE"

# SQL Server's types at each TDS version: money, an integer constant beyond int (numeric),
# char padded, sql_variant, binary padded; datetime2 as its own type from 7.3 (tsql prints it in
# its date format) and as text before.
for version in 7.1 7.2 7.3 7.4; do
  typed=$(TDSVER=$version timeout 30 "$tsql" -H 127.0.0.1 -p "$port" -U sa -P "$password" 2>&1 <<'SQL'
SELECT CAST(922337203685477.5807 AS money) AS m, 2147483649/2 AS q, CAST('ab' AS char(4)) + '|' AS c, SERVERPROPERTY('EngineEdition') AS e, CAST(0x0102 AS binary(4)) AS b, CAST('2024-01-02 13:45:30.1234567' AS datetime2) AS d2
go
exit
SQL
  ) || true
  line=$(grep -E '^922337203685477\.5807' <<<"$typed") || fail "types at $version: $typed"
  grep -qE $'^922337203685477\\.5807\t1073741824\\.500000\tab  \\|\t3\t01020000\t' <<<"$line" ||
    fail "values at $version: $line"
  case $version in
    7.1|7.2) grep -q $'\t2024-01-02 13:45:30.1234567$' <<<"$line" || fail "datetime2 as text at $version: $line" ;;
    *) grep -q $'\tJan  2 2024 01:45PM$' <<<"$line" || fail "datetime2 at $version: $line" ;;
  esac
done

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "tsql script test passed"
