#!/usr/bin/env bash
# The report pages as a user opens them: the simulator's report and vyr3a-log's report of
# the simulator's own log, each opened from the file system in headless chromium, with every
# picture and the chart loaded; the screenshots stay in OUT for a person to look at.
# Usage: report_page_test.sh SIM LOG SOURCE_DIR OUT [SIM ARGS...]
set -euo pipefail
sim=$1 log=$2 src=$3 out=$4
shift 4
rm -rf "$out" && mkdir -p "$out"
"$sim" -q --no-progress -o "$out/sim" "$@" >/dev/null
"$log" -q "$out/sim/sync.log" -o "$out/log"
bash "$src/scripts/check-report-page" "$out/sim" "$out/sim-page.png" "${VYR3A_MIN_PICTURES:-1}"
bash "$src/scripts/check-report-page" "$out/log" "$out/log-page.png" 1
