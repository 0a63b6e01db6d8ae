#!/usr/bin/env bash
# Builds and runs every benchmark and prints ONE table: every ratio (the median of per-pair
# ratios against its peer, run in the same process) and every bound of its own, each with its
# target, and the machine's core count. Each benchmark's own output goes to a log beside it.
# Everything runs on loopback; the sandbox's simulated delays are off where it has the switch.
# --quick: smaller sizes (10 000 tables and rows, a 64 MB database, 300 databases).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build=${CORVANE_BUILD_DIR:-$top/build}
bin=$build/bin
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export CORVANE_DISCOVERY=${CORVANE_DISCOVERY:-127.0.0.1:9}
quick=()
[ "${1:-}" = "--quick" ] && quick=(--quick)
logs=$build/bench-logs
mkdir -p "$logs"
rows=$logs/rows.tsv
: > "$rows"

# run NAME COMMAND...: the benchmark's rows to $rows, everything it prints to its log.
run() {
  local name=$1
  shift
  echo "running $name (log: $logs/$name.log)" >&2
  local status=0
  "$@" > "$logs/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "  $name failed (exit $status), see its log" >&2
    printf '@row\tvalue\t%s\t-\t-\t-\t-\t-\t-\tFAILED\n' "$name" >> "$rows"
  fi
  grep '^@row' "$logs/$name.log" >> "$rows" || true
}

startup_runs=15
[ ${#quick[@]} -gt 0 ] && startup_runs=7
run bench_startup-offscreen env QT_QPA_PLATFORM=offscreen "$bin/bench_startup" "$startup_runs"
if command -v xvfb-run > /dev/null; then
  run bench_startup-xvfb xvfb-run -a -s "-nolisten tcp -screen 0 1280x1024x24" \
    env QT_QPA_PLATFORM=xcb "$bin/bench_startup" "$startup_runs"
else
  echo "xvfb-run missing: no start-up row under Xvfb" >&2
fi
run bench_cli "$bin/bench_cli"
for b in bench_cli_scale bench_data_path bench_sandbox bench_check_wizard; do
  run "$b" "$bin/$b" "${quick[@]}"
done
run bench_backup "$bin/bench_backup"
run bench_restore "$bin/bench_restore"
run bench_server "$bin/bench_server" "${quick[@]}"

delays=on
"$bin/corvane-sandbox" --help 2>&1 | grep -q -- --simulated-delays && delays=off
echo
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo);" \
  "sandbox simulated delays $delays${quick:+; --quick sizes}"
echo
echo "| measure | tool | peer | peer's | ratio | target | pairs | |"
echo "|---|---:|---|---:|---:|---:|---:|---|"
# @row ratio MEASURE PEER TOOL_MS PEER_MS RATIO TARGET PAIRS VERDICT
# @row value MEASURE -    VALUE   -       VALUE TARGET+UNIT RUNS VERDICT
awk -F'\t' '
  $2 == "ratio" { printf "| %s | %s ms | %s | %s ms | %.2fx | %sx | %s | %s |\n", $3, $5, $4, $6, $7, $8, $9, $10 }
  $2 == "value" { unit = $8; sub(/^[^ ]* /, "", unit); printf "| %s | %s %s | - | - | - | <= %s | %s | %s |\n", $3, $5, ($5 == "-" ? "" : unit), $8, $9, $10 }
' "$rows"
