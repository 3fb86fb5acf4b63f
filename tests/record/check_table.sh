#!/usr/bin/env bash
# vyr3a-replay --check over the table of damaged captures: the clean capture gives no finding
# and exit 0; every damaged one gives exactly the one finding its NAME.expect names, a summary
# counting one finding, and exit 1. Then three broken version-3 files both the replay and the
# check refuse, and the clean one refused under a tuning.
# Usage: check_table.sh VYR3A_DAMAGED_CAPTURES VYR3A_REPLAY WORK_DIR
set -uo pipefail
gen=$1 replay=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" && "$gen" "$dir" || exit 1
failed=0
for cap in "$dir"/*.vcap; do
  name=$(basename "$cap" .vcap)
  expect=$(cat "$dir/$name.expect")
  out=$("$replay" --check "$cap" 2>&1)
  rc=$?
  findings=$(grep -v '^check: ' <<<"$out" || true)
  if [ -z "$expect" ]; then
    if [ "$rc" != 0 ] || [ -n "$findings" ]; then
      echo "FAILED $name: expected no finding, exit $rc:"; echo "$out"; failed=1
    fi
    continue
  fi
  n=$(grep -c . <<<"$findings" || true)
  if [ "$rc" != 1 ] || [ "$n" != 1 ] || [[ "$findings" != "$expect"* ]] || ! grep -q '^check: 1 finding in 2 calls' <<<"$out"; then
    echo "FAILED $name: expected one finding starting \"$expect\", exit 1; got exit $rc:"; echo "$out"; failed=1
  else
    echo "$name: $findings"
  fi
done

# Version-3 captures the reader refuses (vyr3a-replay and --check alike, exit 1): cut short, an
# end marker that counts other calls (checksum made right), calls in a version-2 file.
clean=$dir/clean.vcap
head -c -30 "$clean" >"$dir/broken_cut.vcap"
/usr/bin/python3 - "$clean" "$dir" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
end = len(data) - 24                    # END: type, length 12, three counts, CRC
struct.pack_into("<I", data, end + 8, 3)
struct.pack_into("<I", data, end + 20, zlib.crc32(bytes(data[end + 8:end + 20])))
open(sys.argv[2] + "/broken_count.vcap", "wb").write(data)
data = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<I", data, 8, 2)
open(sys.argv[2] + "/broken_version.vcap", "wb").write(data)
PY
for case in "cut:truncated" "count:the end marker counts 3 calls but 2 were read" \
  "version:a call chunk in a version-2 capture"; do
  name=${case%%:*} expect=${case#*:}
  for mode in "" --check; do
    out=$("$replay" $mode "$dir/broken_$name.vcap" 2>&1)
    rc=$?
    if [ "$rc" != 1 ] || ! grep -qF "$expect" <<<"$out"; then
      echo "FAILED broken_$name ${mode:-replay}: expected exit 1 and \"$expect\"; got exit $rc:"; echo "$out"; failed=1
    fi
  done
done
# A version-3 capture holds calls, not frames: it is not replayed under a tuning, written as a
# tuning or given a what-if report (exit 1, one line), and nothing is written.
printf '{"format": "vyr3a-tuning", "version": 1, "awb_init": {"SyncMode": 2}}\n' >"$dir/t.json"
for mode in "--tuning $dir/t.json -q" "--write-tuning $dir/w.json" "--tuning $dir/t.json -o $dir/what-if"; do
  out=$("$replay" "$clean" $mode 2>&1)
  rc=$?
  if [ "$rc" != 1 ] || [ "$(grep -c . <<<"$out")" != 1 ] || ! grep -qF "a version-3 capture (calls recorded" <<<"$out" ||
    [ -e "$dir/w.json" ] || [ -e "$dir/what-if" ]; then
    echo "FAILED $mode on a version-3 capture: expected exit 1 and one line; got exit $rc:"; echo "$out"; failed=1
  fi
done
exit $failed
