#!/usr/bin/env bash
# The worked example through the recorder, as an integrator runs it:
#  - recording off: its output and the library's log are byte-identical to the example built
#    without the recorder (but for the buffer addresses the library logs), and no capture is
#    written;
#  - recording on: the output is still identical, the library's log lines too (the recorder's
#    own lines carry the tag vyr3a_record), and the run leaves one capture behind, no temporary
#    file, that vyr3a-replay --verify reproduces call for call and --save-debug turns into
#    each call's debug record.
# Usage: example_capture.sh PLAIN RECORDED VYR3A_REPLAY WORK_DIR
set -euo pipefail
plain=$1 recorded=$2 replay=$3 dir=$4
rm -rf "$dir"
mkdir -p "$dir/dumps"
export VYR3A_DUMP_DIR=$dir/dumps DEBUG_SYNC2A_ENABLE=1
unset DEBUG_SYNC2A_RECORD
fail() { echo "FAILED: $*"; exit 1; }
# The library logs the addresses of the statistics buffers, which move from run to run.
same_log() { cmp <(sed -E 's/0x[0-9a-f]{8,}/0xADDRESS/g' "$1") <(sed -E 's/0x[0-9a-f]{8,}/0xADDRESS/g' "$2"); }

VYR3A_LOG=$dir/plain.log "$plain" >"$dir/plain.out"
VYR3A_LOG=$dir/off.log "$recorded" >"$dir/off.out"
cmp "$dir/plain.out" "$dir/off.out" || fail "recording off: the output differs"
same_log "$dir/plain.log" "$dir/off.log" || fail "recording off: the log differs"
[ -s "$dir/plain.log" ] || fail "the library wrote no log lines to compare"
! ls "$dir/dumps"/*.vcap >/dev/null 2>&1 || fail "recording off wrote a capture"

DEBUG_SYNC2A_RECORD=64 VYR3A_LOG=$dir/on.log "$recorded" >"$dir/on.out"
cmp "$dir/plain.out" "$dir/on.out" || fail "recording on: the output differs"
grep -v '^D/vyr3a_record: ' "$dir/on.log" >"$dir/on-library.log"
same_log "$dir/on-library.log" "$dir/plain.log" || fail "recording on: the library's log differs"
grep '^D/vyr3a_record: ' "$dir/on.log"
[ "$(grep -c '^D/vyr3a_record: capture written: ' "$dir/on.log")" = 1 ] || fail "not one capture written"
captures=("$dir/dumps"/*.vcap)
[ ${#captures[@]} = 1 ] || fail "${#captures[@]} captures"
! ls "$dir/dumps"/*.part >/dev/null 2>&1 || fail "a temporary file was left"

"$replay" --verify "${captures[0]}" >"$dir/replay.out" 2>"$dir/replay.err" || {
  cat "$dir/replay.err"
  fail "the replay does not reproduce the capture"
}
cat "$dir/replay.err"
grep -q '^vyr3a-replay: all 12 calls reproduce the recorded outputs$' "$dir/replay.err" || fail "not 12 calls"
[ "$(grep -c '^ae call ' "$dir/replay.out")" = 6 ] || fail "not 6 AE calls"
[ "$(grep -c '^awb call ' "$dir/replay.out")" = 6 ] || fail "not 6 AWB calls"
# The debug records after each call, as the simulator's captures give them per frame.
"$replay" -q --save-debug "$dir/debug" "${captures[0]}"
[ "$(ls "$dir/debug" | grep -c '^frame_00000[0-5]_ae[.]bin$')" = 6 ] || fail "not 6 AE debug records"
[ "$(ls "$dir/debug" | grep -c '^frame_00000[0-5]_awb[.]bin$')" = 6 ] || fail "not 6 AWB debug records"
"$(dirname "$replay")/vyr3a-dbg" "$dir/debug/frame_000005_awb.bin" >/dev/null || fail "vyr3a-dbg refuses a debug record"
echo "example capture: recorded and replayed"
