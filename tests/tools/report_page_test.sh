#!/usr/bin/env bash
# The report pages as a user opens them: the simulator's report on the built-in scene and on
# a real stereo pair (from Debian's python3-skimage, see scripts/fetch-test-pictures), and
# vyr3a-log's report of the simulator's own log, vyr3a-replay's what-if report of the
# simulator's capture under another tuning and a batch of two captures, vyr3a-compare's page
# of two simulator runs and the simulator's --compare page, each opened from the file system in headless
# chromium with every picture and the chart loaded; the screenshots stay in OUT.
# Usage: report_page_test.sh SIM LOG SOURCE_DIR PICTURES OUT REPLAY COMPARE
set -euo pipefail
sim=$1 log=$2 src=$3 pictures=$4 out=$5 replay=$6 compare=$7
rm -rf "$out" && mkdir -p "$out"
"$sim" -q --no-progress -o "$out/sim" --record "$out/sim.cap" >/dev/null
printf '{"format": "vyr3a-tuning", "version": 1, "awb_init": {"rPPTuning": {"u4YLowTh": 60}}}\n' >"$out/b.json"
"$replay" "$out/sim.cap" --tuning "$out/b.json" -o "$out/what-if" >/dev/null
"$replay" "$out/sim.cap" "$out/sim.cap" --tuning "$out/b.json" -o "$out/batch" >/dev/null
"$sim" -q --no-progress -o "$out/sim-b" --tuning "$out/b.json" >/dev/null
"$compare" "$out/sim" "$out/sim-b" -o "$out/compare" >/dev/null
"$sim" -q --no-progress -n 120 --compare -o "$out/sweep" >/dev/null
"$sim" -q --no-progress -o "$out/pair" --scene-pair "$pictures/motorcycle_left.png" "$pictures/motorcycle_right.png" >/dev/null
"$log" -q "$out/sim/sync.log" -o "$out/log"
# The chart and one picture per light step (five).
bash "$src/scripts/check-report-page" "$out/sim" "$out/sim-page.png" 6
bash "$src/scripts/check-report-page" "$out/pair" "$out/pair-page.png" 6
bash "$src/scripts/check-report-page" "$out/log" "$out/log-page.png" 1
bash "$src/scripts/check-report-page" "$out/what-if" "$out/what-if-page.png" 1
bash "$src/scripts/check-report-page" "$out/batch" "$out/batch-page.png" 1
bash "$src/scripts/check-report-page" "$out/compare" "$out/compare-page.png" 1
bash "$src/scripts/check-report-page" "$out/sweep" "$out/sweep-page.png" 1
