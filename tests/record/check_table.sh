#!/usr/bin/env bash
# vyr3a-replay --check over the table of damaged captures: the clean capture gives no finding
# and exit 0; every damaged one gives exactly the one finding its NAME.expect names, a summary
# counting one finding, and exit 1.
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
exit $failed
