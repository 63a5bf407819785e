#!/usr/bin/env bash
# The executable against hostile data: each bad data file is refused by --check-assets and by a game
# start-up with the same message; bad command lines and scripts are refused with a message; a dump of a
# missing save folder makes nothing. A crash (any exit code but the expected one) fails.
# usage: hostile_inputs.sh GALLOP ASSETS SCRATCH
set -uo pipefail
gallop=$1 assets=$2 dir=$3
failures=0

expect() {  # expect WHAT RC PATTERN COMMAND...
  local what=$1 want=$2 pattern=$3
  shift 3
  local err rc
  err=$("$@" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $what: exit $rc, expected $want: $err"; failures=$((failures + 1)); return
  fi
  if ! grep -qE -- "$pattern" <<<"$err"; then
    echo "FAIL $what: no '$pattern' in: $err"; failures=$((failures + 1)); return
  fi
  echo "ok   $what"
}

# resource | sed expression applied once | message the check and the game both give
cases=(
  'config/GameConfigData|s/"speedBase": 12.0/"speedBase": 1e999/|playerMoveValue.speedBase": expected number in double range, got 1e999'
  'config/GameConfigData|s/"speedBase": 12.0/"speedBase": 3e38/|playerMoveValue.speedBase = .*must be at most'
  'config/LevelConfigFile|0,/"finishTF": [0-9.]*/s//"finishTF": 5.0/|finishTF = 5: must lie beyond startTF'
  'Spline/A_Spline|s/"p": \[120.0, 0.0, 124.75\]/"p": [1e30, 0, 1e30]/|Spline/A_Spline: points\[0\]\.p: numbers out of range'
  'sdk/local_sdk|s/"analyticsFile": "[^"]*"/"analyticsFile": "..\/..\/etc\/passwd"/|analyticsFile "../../etc/passwd" must be a plain file name'
  'StagePoint/StageParkColorConfig|s/"scale": 1.5/"scale": 0/|colors\[0\]\.scale = 0: must be above 0'
  'StagePoint/StageParkConfigData_1|0,/"rate": 1}/s//"rate": -1}/|items\[0\]\.rate = -1: must be above 0'
  'StagePoint/StageParkConfigData_1|1s/.*/{"items": []}/;2,$d|StageParkConfigData_1: items = \[\]: a park area needs at least one slot'
)
for c in "${cases[@]}"; do
  IFS='|' read -r resource edit pattern <<<"$c"
  rm -rf "$dir/assets" "$dir/saves"
  mkdir -p "$dir"
  cp -r "$assets" "$dir/assets"
  sed -i -e "$edit" "$dir/assets/$resource.json"
  if cmp -s "$assets/$resource.json" "$dir/assets/$resource.json"; then
    echo "FAIL $resource: the edit '$edit' changed nothing"; failures=$((failures + 1)); continue
  fi
  expect "$resource under --check-assets" 1 "$pattern" "$gallop" --check-assets --assets "$dir/assets"
  expect "$resource at start-up" 1 "$pattern" "$gallop" --headless --frames 5 --assets "$dir/assets" --data-dir "$dir/saves"
done

printf '0.5 down 270 480\nnan up\n' >"$dir/nan.txt"
expect "a NaN script time" 2 "nan.txt:2: time 'nan'" "$gallop" --headless --input "$dir/nan.txt"
printf '1e300 up\n' >"$dir/huge.txt"
expect "a huge script time" 2 "huge.txt:1: time '1e300'" "$gallop" --headless --input "$dir/huge.txt"
printf '0.5 down nan 3\n' >"$dir/nanpos.txt"
expect "a NaN pointer position" 2 "nanpos.txt:1:" "$gallop" --headless --input "$dir/nanpos.txt"
expect "an empty save folder" 2 "--data-dir needs a folder" "$gallop" --headless --data-dir ""

rm -rf "$dir/never"
"$gallop" --prefs-dump --data-dir "$dir/never" >/dev/null 2>&1
if [ -e "$dir/never" ]; then echo "FAIL --prefs-dump made the save folder"; failures=$((failures + 1)); else echo "ok   --prefs-dump makes nothing"; fi

exit $((failures > 0))
