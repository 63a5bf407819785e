#!/usr/bin/env python3
"""Writes the balance tables under assets/ from the formulas that assets/README.md explains: the remote table
(race rewards, rival top speeds and upgrade prices per level 1..80), the park layouts 2..7 and the stage to
layout table. Tune the constants here, run it, then check the result with `gallop sim` (see assets/README.md).

Run from the repository root: tools/gen_tables.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
LEVELS = 80

# Rewards: a first place pays CASH_BASE + CASH_STEP per stage after the first, times the slot's rate; from
# CASH_LATE_STAGE on each stage adds CASH_LATE_STEP more, so the late stages, where a human rider's slower
# campaign meets prices that grow 30 % a level, still pay the next upgrade within four races.
CASH_BASE, CASH_STEP = 50, 3
CASH_LATE_STAGE, CASH_LATE_STEP = 25, 2
# The stage's reward times its layout's factor (STAGE_LAYOUTS): NearJackpot and Sprint, whose far slot pays
# x3, and Ladder (x4) paid a human rider about two thirds of the x5 stages around them, so the next upgrade
# took four to five races there; Bullseye's x5 is the easiest to hit and paid the ideal rider the next
# upgrade in under two races. Brink stays at 1; the first stages that need more gold get it from STAGE_PAY.
LAYOUT_PAY = {1: 1.0, 2: 1.0, 3: 0.9, 4: 1.0, 5: 1.25, 6: 1.1, 7: 1.25}
# Stages 3 and 4 pay more on top of their layout: the first upgrade (520 gold) against Brink's x3 at 55-60 gold
# a first place took the human rider 4.2-4.7 races there. Only these two, so the campaign still reaches stage 7
# without its brake upgrade.
STAGE_PAY = {3: 1.25, 4: 1.1}
# Prices: level L -> L + 1 costs base x PRICE_GROWTH^(L - 1); 0 at the cap (maxLevel of GameConfigData).
PRICE_GROWTH = 1.3
PRICES = {"Speed": (520, 40), "Brake": (570, 30), "Cash": (650, 40)}
# The upgrade levels a player who buys after every race has reached on a stage: one purchase every three
# races or so, spread over the three upgrades, so speed level 1 + (stage - 3) / SPEED_STAGES_PER_LEVEL.
SPEED_STAGES_PER_LEVEL = 8.0
# The full-speed rival's track speed as a share of that player's on the stage.
RIVAL_SHARE = [(3, 0.90), (7, 0.92), (LEVELS, 0.93)]
# As in config/GameConfigData: profileSpeed.gainRate and maxLevel, playerMoveValue.speedStepRange.
SPEED_GAIN, SPEED_MAX_LEVEL, STEP_RANGE = 0.03, 40, (1.0, 1.0)


def rounded(v):
    """To 5 below 100, 10 below 1000, 50 below 10000, then two significant figures."""
    for limit, step in ((100, 5), (1000, 10), (10000, 50)):
        if v < limit:
            return int(round(v / step) * step)
    digits = len(str(int(v))) - 2
    return int(round(v / 10 ** digits) * 10 ** digits)


def speed_step(level):
    steps = min(max(level - 1, 0), SPEED_MAX_LEVEL) / SPEED_MAX_LEVEL
    return STEP_RANGE[0] + (STEP_RANGE[1] - STEP_RANGE[0]) * steps


def track_speed(level):
    """Track speed per unit of base speed at a speed level: the top speed's gain times the speed step."""
    return (1 + SPEED_GAIN * (level - 1)) * speed_step(level)


def remote_rows():
    rows = []
    for s in range(1, LEVELS + 1):
        # Stages past the catalogue loop over part of it (StageConfigFile::GetLoopIndex) and keep the plain formula.
        pay = LAYOUT_PAY[int(STAGE_LAYOUTS[s - 1])] * STAGE_PAY.get(s, 1.0) if s <= len(STAGE_LAYOUTS) else 1.0
        cash1 = rounded(pay * (CASH_BASE + CASH_STEP * (s - 1) + CASH_LATE_STEP * max(0, s - CASH_LATE_STAGE)))
        share = next(v for last, v in RIVAL_SHARE if s <= last)
        player_level = 1 + max(0, s - 3) / SPEED_STAGES_PER_LEVEL
        # The rival's speed step follows the stage index as its speed level; the table gives its top speed.
        rival = int(round(100 * share * track_speed(player_level) / speed_step(s)))
        row = {"Level": s, "Cash1st": cash1, "Cash2nd": rounded(0.6 * cash1), "CashRest": rounded(0.3 * cash1),
               "RivalSpeedMin": rival - 6, "RivalSpeedMax": rival}
        for kind in ("Cash", "Speed", "Brake"):
            base, cap = PRICES[kind]
            row[kind] = rounded(base * PRICE_GROWTH ** (s - 1)) if s < cap else 0
        rows.append(row)
    return rows


# Park layouts, finish-line end first. The best slot a rider can reach by braking after the brake line lies
# at the far end, against the finish line: the longer a rider dares to hold, the more it pays, and a release
# a little late runs out of the park. More distinct rates make the best slot shorter (its colour index).
# Right behind the best slot lies a x2 or better, so a release a little early still pays.
LAYOUTS = {
    2: [3, 2, 1.5, 1.5, 1, 1, 1],          # Brink: four rates, the x3 orange (2.46 long); stages 2-6
    3: [5, 3, 2, 1.5, 1, 1.5, 2, 1],       # Bullseye: five rates, the x5 red (2.05); stages 8-14 and later
    4: [5, 3, 2, 1.5, 1.5, 1.2, 1, 1],     # FarJackpot: six rates, the x5 purple (1.64)
    5: [3, 2, 1, 1.2, 1.5, 3, 5],          # NearJackpot: x5 and x3 only by coasting in; x3 red at the far end
    6: [4, 3, 2, 1.5, 1.2, 1, 1],          # Ladder: six rates, the x4 purple (1.64); stages 5 and 7 and later
    7: [3, 2, 1, 1, 1.5, 2.5, 4],          # Sprint: x4 only by coasting in; x3 red at the far end
}


# The layout of every stage 1..46 (looped stages reuse their row), one string per track family; bonus
# stages (6, 12, 19, 26, 34, 42) have no rivals and end in the forced stop, so theirs only look different.
# Each family mixes the x5 layouts (3, 4) with the lower-paying ones; a stage whose rider won too easily
# takes a layout with a shorter best slot (4 or 6, 1.64 long).
STAGE_LAYOUTS = (
    "1222626"            # A 1-7: the tutorial, then Brink; stages 5 and 7 Ladder
    "3333333"            # B 8-14: Bullseye
    "44343434"           # C 15-22
    "64564653"           # D 23-30: stage 24 FarJackpot
    "46546375"           # E 31-38
    "34657347"           # Derby 39-46: stage 45 FarJackpot
).replace(" ", "")


def stage_layouts(existing):
    """The stage table's rows in the shipped order, each naming its layout (EndMultipleType = layout - 1)."""
    if len(STAGE_LAYOUTS) != len(existing):
        raise SystemExit("STAGE_LAYOUTS has %d stages, the stage table %d" % (len(STAGE_LAYOUTS), len(existing)))
    return [{"Level": row["Level"], "EndMultipleType": int(STAGE_LAYOUTS[row["Level"] - 1]) - 1} for row in existing]


def write_rows(path, rows):
    with open(path, "w", encoding="utf-8") as out:
        out.write('{\n  "datas": [\n')
        out.write(",\n".join("    " + json.dumps(r, ensure_ascii=False) for r in rows))
        out.write("\n  ]\n}\n")


def main():
    write_rows(os.path.join(ROOT, "GLD/GoogleConfigs/GameGLDRemoteData.json"), remote_rows())
    stage_path = os.path.join(ROOT, "GLD/GoogleConfigs/GameGLDStageData.json")
    with open(stage_path, encoding="utf-8") as f:
        existing = json.load(f)["datas"]
    write_rows(stage_path, stage_layouts(existing))
    for n, rates in LAYOUTS.items():
        with open(os.path.join(ROOT, "StagePoint/StageParkConfigData_%d.json" % n), "w", encoding="utf-8") as out:
            out.write('{\n  "items": [\n')
            out.write(",\n".join('    {"rate": %s}' % (("%g" % r)) for r in rates))
            out.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
