#!/usr/bin/env python3
"""Builds the track splines under assets/Spline/ from turtle descriptions (straights and arcs).

Each loop's finish straight (its first element) is centred on the TF where that family's stages finish
(FINISH_CENTRE), so the brake line, the park area and the end wall lie on a straight. A reversed "_Inv"
twin keeps the first point and runs the other way, so its TF t is the forward loop's 1 - t: centring the
straight near 0.5 serves both directions. Control points are spaced evenly, so TF is close to the fraction of the
length. The up vectors are written out (a bank would lean them towards the inside of a bend) but kept
straight up, so flat markers and park slots sit level on the track.

Run from the repository root: tools/gen_tracks.py
"""
import json
import math
import os

SPACING = 12.0        # track units between control points
MAX_BANK_DEG = 0.0    # bank of the tightest curve: flat, so markers, slots and the ground stay level


def walk(elements, lengths):
    """End point of the path with the free straights set to `lengths`, and their headings."""
    x = z = heading = 0.0
    free = iter(lengths)
    headings = []
    for kind, a, b in elements:
        if kind == "S":
            length = a
            if a is None:
                length = next(free)
                headings.append(heading)
            x += math.sin(heading) * length
            z += math.cos(heading) * length
        else:
            r, ang = a, math.radians(b)
            sign = 1.0 if kind == "R" else -1.0
            n = 720
            for _ in range(n):
                heading += sign * ang / n
                x += math.sin(heading) * r * ang / n
                z += math.cos(heading) * r * ang / n
    return x, z, headings


def solve_closure(elements):
    """The two straights marked None get the lengths that close the loop (the end is linear in them)."""
    nfree = sum(1 for e in elements if e[0] == "S" and e[1] is None)
    if nfree == 0:
        return []
    px, pz, (h1, h2) = walk(elements, [0.0, 0.0])
    ax, az = math.sin(h1), math.cos(h1)
    bx, bz = math.sin(h2), math.cos(h2)
    det = ax * bz - az * bx
    l1 = (-px * bz + pz * bx) / det
    l2 = (-ax * pz + az * px) / det
    return [l1, l2]


def trace(elements, step=0.25):
    """Dense polyline (x, z, curvature) of the path."""
    it = iter(solve_closure(elements))
    x = z = heading = 0.0
    pts = [(x, z, 0.0)]
    for kind, a, b in elements:
        if kind == "S":
            length = next(it) if a is None else a
            if length <= 0:
                raise SystemExit(f"closure needs a negative straight ({length:.1f}); change the layout")
            n = max(1, int(length / step))
            for _ in range(n):
                x += math.sin(heading) * length / n
                z += math.cos(heading) * length / n
                pts.append((x, z, 0.0))
        else:
            r, ang = a, math.radians(b)
            sign = 1.0 if kind == "R" else -1.0
            arc = r * ang
            n = max(1, int(arc / step))
            for _ in range(n):
                heading += sign * ang / n
                x += math.sin(heading) * arc / n
                z += math.cos(heading) * arc / n
                pts.append((x, z, sign / r))
    return pts


def resample(pts, home_length, finish_centre):
    total = 0.0
    cum = [0.0]
    for i in range(1, len(pts)):
        total += math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1])
        cum.append(total)
    count = max(8, round(total / SPACING))
    out = []
    j = 0
    # Put the middle of the finish straight (the first element) at TF finish_centre.
    offset = (home_length / 2 - finish_centre * total) % total
    for k in range(count):
        d = (offset + k * total / count) % total
        while j + 1 < len(cum) and cum[j + 1] < d:
            j += 1
        if cum[j] > d:
            j = 0
            while cum[j + 1] < d:
                j += 1
        t = (d - cum[j]) / max(1e-9, cum[j + 1] - cum[j])
        x = pts[j][0] + (pts[j + 1][0] - pts[j][0]) * t
        z = pts[j][1] + (pts[j + 1][1] - pts[j][1]) * t
        # Average curvature around the point so banks ease in and out.
        window = [p[2] for p in pts[max(0, j - 60):j + 60]]
        curv = sum(window) / max(1, len(window))
        out.append((x, z, curv))
    return out, total


def control_points(samples, max_curv):
    points = []
    n = len(samples)
    for i, (x, z, curv) in enumerate(samples):
        nx, nz = samples[(i + 1) % n][0] - samples[i - 1][0], samples[(i + 1) % n][1] - samples[i - 1][1]
        ln = math.hypot(nx, nz) or 1.0
        fx, fz = nx / ln, nz / ln
        right = (fz, -fx)  # right of forward in x/z with +y up
        bank = math.radians(MAX_BANK_DEG) * (curv / max_curv if max_curv else 0.0)
        # Lean the up vector towards the inside of the curve (right for a right turn).
        ux, uy, uz = right[0] * math.sin(bank), math.cos(bank), right[1] * math.sin(bank)
        points.append({"p": [round(x, 3), 0.0, round(z, 3)], "up": [round(ux, 4), round(uy, 4), round(uz, 4)]})
    return points


TRACKS = {
    # An oval: two long straights, two even bends.
    "A_Spline": [("S", 250, None), ("R", 60, 180), ("S", 250, None), ("R", 60, 180)],
    # A kidney: round on the outside, one inward dent on the far side.
    "B_Spline": [("S", 220, None), ("R", 65, 120), ("S", None, None), ("R", 40, 90), ("L", 75, 60),
                 ("R", 40, 90), ("S", None, None), ("R", 65, 120)],
    # An S-bend through the back section.
    "C_Spline": [("S", None, None), ("R", 50, 180), ("S", 40, None), ("L", 45, 70), ("R", 45, 140),
                 ("L", 45, 70), ("S", 30, None), ("R", 50, 140), ("S", None, None), ("R", 40, 40)],
    # A long back straight between tight corners.
    "D_Spline": [("S", None, None), ("R", 40, 100), ("S", None, None), ("R", 40, 80), ("S", 300, None),
                 ("R", 40, 80), ("S", 50, None), ("R", 40, 100)],
    # A hairpin at the far end of the home straight.
    "E_Spline": [("S", 220, None), ("R", 18, 180), ("S", 40, None), ("L", 50, 90), ("S", None, None),
                 ("R", 50, 90), ("S", None, None), ("R", 60, 90), ("S", 60, None), ("R", 60, 90)],
    # The Derby course: a grand, wide loop.
    "Derby_Spline": [("S", 220, None), ("R", 88, 180), ("S", 220, None), ("R", 88, 180)],
}


# TF of the middle of each loop's finish straight, chosen from where the catalogue's stages of the family
# finish, forwards and reversed (the Derby is raced forwards only, a full lap and a bit).
FINISH_CENTRE = {
    "A_Spline": 0.5, "B_Spline": 0.49, "C_Spline": 0.51, "D_Spline": 0.51, "E_Spline": 0.51,
    "Derby_Spline": 0.16,
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Spline")
    os.makedirs(root, exist_ok=True)
    for name, elements in TRACKS.items():
        lengths = solve_closure(elements)
        home = elements[0][1] if elements[0][1] is not None else lengths[0]
        pts = trace(elements)
        samples, total = resample(pts, home, FINISH_CENTRE[name])
        max_curv = max(abs(s[2]) for s in samples)
        points = control_points(samples, max_curv)
        for suffix, pts_out in (("", points), ("_Inv", [points[0]] + points[1:][::-1])):
            path = os.path.join(root, name + suffix + ".json")
            with open(path, "w") as f:
                json.dump({"closed": True, "homeStraight": round(home, 1), "points": pts_out}, f, indent=None)
                f.write("\n")
        print(f"{name}: length {total:.0f}, home straight {home:.0f}, {len(points)} points")


if __name__ == "__main__":
    main()
