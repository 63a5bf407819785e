#!/usr/bin/env bash
# Replays: each golden replay under tests/golden/ plays back to its stored log line for line; a race
# recorded now replays to the same log the recorded run wrote (less the autopilot's own lines); damaged,
# foreign and other-version files are refused with a message. A crash fails.
# usage: replays.sh GALLOP GOLDEN_DIR SCRATCH
set -uo pipefail
gallop=$(realpath "$1") golden=$(realpath "$2") dir=$3
failures=0
rm -rf "$dir" && mkdir -p "$dir"
cd "$dir" || exit 1

# same WHAT EXPECTED ACTUAL: the first differing line, if any.
same() {
  local what=$1 want=$2 got=$3 line
  line=$(cmp "$want" "$got" 2>/dev/null | sed -n 's/.* line \([0-9]*\)$/\1/p')
  if cmp -s "$want" "$got"; then echo "ok   $what"; return; fi
  [ -n "$line" ] || line=$(( $(wc -l <"$got") + 1 ))
  echo "FAIL $what: the log differs from line $line on"
  echo "  expected: $(sed -n "${line}p" "$want")"
  echo "  got:      $(sed -n "${line}p" "$got")"
  failures=$((failures + 1))
}

for replay in "$golden"/*.replay; do
  name=$(basename "$replay" .replay)
  rm -rf golden-save
  if ! "$gallop" --replay "$replay" --log-json >"$name.log" 2>"$name.err"; then
    echo "FAIL golden $name: $(tail -1 "$name.err")"; failures=$((failures + 1)); continue
  fi
  same "golden $name" "$golden/$name.log" "$name.log"
done
if [ "$failures" -gt 0 ]; then
  echo "A golden race went differently. If the change is meant, re-record with 'make goldens'"
  echo "(scripts/record-goldens), look at the diff of tests/golden/*.log and commit it."
fi

# A human rider's race recorded now, on the store a first race left, replays to the same log.
"$gallop" --headless --autopilot ideal --races 1 --seed 4 --data-dir rec-save >/dev/null 2>&1
"$gallop" --headless --autopilot human --races 2 --seed 9 --data-dir rec-save --record rec.replay --log-json \
  2>/dev/null | grep -v '"event":"autopilot_' >rec.log
"$gallop" --replay rec.replay --log-json >rep.log 2>/dev/null
same "a race recorded now" rec.log rep.log
grep -q '"event":"result_opened"' rec.log || { echo "FAIL the recorded races reached no result"; failures=$((failures + 1)); }

expect_refused() {  # WHAT FILE PATTERN
  local err rc
  err=$("$gallop" --replay "$2" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" = 2 ] && grep -qE -- "$3" <<<"$err"; then echo "ok   refused: $1"; else
    echo "FAIL refused: $1: exit $rc: $err"; failures=$((failures + 1)); fi
}
head -c 300 rec.replay >truncated.replay
sed 's/"controls":\[\[\([0-9]*\)/"controls":[[1\1/' rec.replay >edited.replay
sed 's/"version":"[^"]*"/"version":"0.0.0-other"/' rec.replay >other.replay
echo '{"format":"something else"}' >foreign.replay
expect_refused "truncated" truncated.replay "replay truncated.replay refused: damaged"
expect_refused "an edited frame" edited.replay "refused: damaged: the checksum"
expect_refused "another version" other.replay "recorded by gallop 0.0.0-other; this is gallop"
expect_refused "not a replay" foreign.replay "not a replay"
expect_refused "missing" nothing-here.replay "cannot be opened"
[ "$failures" -eq 0 ]
