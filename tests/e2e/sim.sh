#!/usr/bin/env bash
# gallop sim: the same seed gives the same report on one worker and on three; the SVG is a well-formed
# document with a curve per policy; the campaign buys upgrades; bad settings are refused with a message.
# usage: sim.sh GALLOP SCRATCH
set -uo pipefail
gallop=$1 dir=$2
failures=0
rm -rf "$dir" && mkdir -p "$dir"
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

args=(sim --stages 1..5 --races 1 --policy ideal,hold --upgrades auto --seed 5 --json)
"$gallop" "${args[@]}" --jobs 1 >"$dir/one.json" 2>"$dir/one.err" || fail "sim on one worker: $(cat "$dir/one.err")"
"$gallop" "${args[@]}" --jobs 3 --svg "$dir/curve.svg" >"$dir/three.json" 2>"$dir/three.err" || fail "sim on three workers: $(cat "$dir/three.err")"
cmp -s "$dir/one.json" "$dir/three.json" && echo "ok   one worker and three give the same report" || fail "the report depends on the number of workers"
grep -q "races/s per core" "$dir/three.err" && echo "ok   speed on stderr" || fail "no speed figure on stderr"

# The report: both policies, both stages, win rates in 0..1; the ideal rider wins stage 2 and its campaign
# has bought something by stage 5; the rider that never lets go wins nothing.
python3 - "$dir/one.json" <<'PY' || failures=$((failures + 1))
import json, sys
r = json.load(open(sys.argv[1]))
p = {x["policy"]: x["stages"] for x in r["policies"]}
assert set(p) == {"ideal", "hold"}, p.keys()
for stages in p.values():
    assert [s["stage"] for s in stages] == [1, 2, 3, 4, 5]
    for s in stages:
        assert 0.0 <= s["winRate"] <= 1.0 and s["races"] == 1 and sum(s["ranks"].values()) == 1, s
assert p["ideal"][0]["winRate"] > 0.5, p["ideal"][0]
l2, l3 = p["ideal"][0]["levels"], p["ideal"][-1]["levels"]
assert sum(l3.values()) > sum(l2.values()), (l2, l3)
# (past the tutorial, whose guide has every rider let go)
assert all(s["winRate"] == 0.0 and s["meanGold"] == 0.0 for s in p["hold"][1:]), p["hold"]
print("ok   report fields, the ideal campaign upgrades, holding never wins")
PY
if xmllint --noout "$dir/curve.svg" 2>"$dir/xml.err" && [ "$(grep -c '<polyline' "$dir/curve.svg")" = 6 ]; then
  echo "ok   the SVG parses and has three curves per policy"
else
  fail "the SVG: $(cat "$dir/xml.err")"
fi

refused() {  # WHAT PATTERN ARGS...
  local what=$1 pattern=$2 err rc
  shift 2
  err=$("$gallop" sim "$@" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" = 2 ] && grep -qE -- "$pattern" <<<"$err"; then echo "ok   refused: $what"; else fail "refused: $what: exit $rc: $err"; fi
}
refused "stages backwards" "--stages needs A..B" --stages 5..2
refused "no stages" "--stages A..B is needed" --races 3
refused "an unknown policy" "--policy needs ideal, human or hold" --stages 1 --policy lazy
refused "a level of 0" "--upgrades needs auto, none or speed=L" --stages 1 --upgrades speed=0
refused "an unknown option" "unknown option '--fast'" --stages 1 --fast
[ "$failures" -eq 0 ]
