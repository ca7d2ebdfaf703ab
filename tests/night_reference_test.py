#!/usr/bin/python3
"""vfocus-night's temperature coefficient, offsets and outlying runs against NumPy.

Seeded nights are written as N.I.N.A. autofocus reports (readings with errors, so the runs are
weighted by 1/sigma² of their best focus) and as KStars focus logs (results only, unweighted),
with now and then one run pushed far off. vfocus-night --json fits them; from the best focus,
sigma, filter and temperature it reports for each run, an independent reference refits the
night with numpy.linalg.lstsq: best focus = k·(T − T0) + c_filter, each run weighted by
1/sigma², the covariance scaled by S² = max(1, χ²/(n − p)) (S² = χ²/(n − p) unweighted). Each
run is judged against the line of all the others, beyond the Student's t quantile of
scipy.stats at 1 % / (2n) with the others' n − p − 1 degrees of freedom, and the outlying ones are
left out.
The outlying runs must be the same, and the coefficient, its sigma and every offset and its
sigma must agree to 1e-7 of their size.

Usage: night_reference_test.py PATH-TO-vfocus-night   (VFOCUS_NIGHT_SEED=N replays another run)
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import stats

NIGHTS = 30
FILTERS = {"L": 0.0, "R": 37.0, "Ha": -52.0}


def nina_report(rng, focus, filter_name, temperature, minute):
    """One hyperbolic focus run of 11 readings with errors, as N.I.N.A. writes it."""
    positions = np.round(focus) + 60 * (np.arange(11) - 5) + int(rng.integers(-20, 21))
    widths = 2.4 * np.sqrt(1 + ((positions - focus) / 140) ** 2)
    errors = rng.uniform(0.03, 0.08, positions.size)
    points = [{"Position": int(p), "Value": float(w + rng.normal(0, e)), "Error": float(e)}
              for p, w, e in zip(positions, widths, errors)]
    return {"Version": 2, "Filter": filter_name,
            "Timestamp": f"2026-12-18T{18 + minute // 60:02d}:{minute % 60:02d}:00+01:00",
            "Temperature": temperature, "Method": "STARHFR", "Fitting": "HYPERBOLIC",
            "MeasurePoints": points}


def night_plan(rng):
    """16 runs through a cooling night: filter, temperature, true best focus."""
    slope = rng.uniform(-30, 30)
    plan = []
    for i in range(16):
        filter_name = ["L", "R", "L", "Ha"][i % 4]
        temperature = round(11 - 0.55 * i + rng.uniform(-0.2, 0.2), 1)
        plan.append((filter_name, temperature, 30000 + slope * (temperature - 6) + FILTERS[filter_name]))
    if rng.random() < 0.5:
        i = int(rng.integers(0, 16))
        plan[i] = plan[i][:2] + (plan[i][2] + rng.choice([-1, 1]) * rng.uniform(60, 150),)
    return plan


def write_nina_night(rng, folder):
    files = []
    for i, (filter_name, temperature, focus) in enumerate(night_plan(rng)):
        path = os.path.join(folder, f"af-{i:02d}.json")
        with open(path, "w") as out:
            json.dump(nina_report(rng, focus, filter_name, temperature, 20 * i), out)
        files.append(path)
    return files


def write_kstars_night(rng, folder):
    path = os.path.join(folder, "focus.log")
    with open(path, "w") as out:
        out.write("date, time, position, temperature, filter, HFR, altitude\n")
        for i, (filter_name, temperature, focus) in enumerate(night_plan(rng)):
            position = round(focus + rng.normal(0, 6))
            out.write(f"2026-12-18, {18 + i // 3}:{20 * (i % 3):02d}:00, {position}, "
                      f"{temperature}, {filter_name}, 1.9, 40\n")
    return [path]


def line_fit(t, y, sigma, filters, names, weighted):
    """Weighted least squares of y on (t − mean t) and one intercept per filter."""
    origin = t.mean()
    design = np.column_stack([t - origin] + [(filters == name).astype(float) for name in names])
    root = 1 / sigma
    coefficients, *_ = np.linalg.lstsq(design * root[:, None], y * root, rcond=None)
    residuals = (design @ coefficients - y) * root
    chi2 = residuals @ residuals
    dof = len(y) - design.shape[1]
    if weighted:
        scale2 = max(1.0, chi2 / dof) if dof > 0 else 1.0
    else:
        scale2 = chi2 / dof if dof > 0 else np.nan
    covariance = np.linalg.inv((design * root[:, None]).T @ (design * root[:, None])) * scale2
    return coefficients, covariance, scale2, origin


def varies_within_a_filter(t, filters):
    return any(len(set(t[filters == name])) > 1 for name in set(filters))


def reference(runs):
    """The night refitted from the runs' own results."""
    used = [r for r in runs if r.get("best_focus") is not None and r["temperature"] is not None]
    t = np.array([r["temperature"] for r in used])
    y = np.array([r["best_focus"] for r in used])
    given = np.array([np.nan if r["sigma"] is None else r["sigma"] for r in used])
    known = np.isfinite(given) & (given > 0)
    weighted = bool(known.any())
    sigma = np.where(known, given, np.median(given[known]) if weighted else 1.0)
    filters = np.array([r["filter"] for r in used])
    names = sorted(set(filters))

    outlying = []
    degrees = len(used) - len(names) - 2
    threshold = stats.t.isf(0.01 / (2 * len(used)), degrees) if degrees >= 1 else np.inf
    for i in range(len(used)):
        others = np.arange(len(used)) != i
        if (filters[others] == filters[i]).sum() == 0 or not varies_within_a_filter(t[others], filters[others]):
            continue
        p, c, scale2, origin = line_fit(t[others], y[others], sigma[others], filters[others], names, weighted)
        row = np.array([t[i] - origin] + [float(filters[i] == name) for name in names])
        deviation = y[i] - row @ p
        if abs(deviation) > threshold * np.sqrt(scale2 * sigma[i] ** 2 + row @ c @ row):
            outlying.append(used[i]["run"])

    kept = np.array([r["run"] not in outlying for r in used])
    p, c, _, _ = line_fit(t[kept], y[kept], sigma[kept], filters[kept], names, weighted)
    counts = {name: int((filters[kept] == name).sum()) for name in names}
    ref = max(names, key=counts.get)  # the first by name of those with the most runs
    r = 1 + names.index(ref)
    offsets = {}
    for f, name in enumerate(names, start=1):
        offsets[name] = (p[f] - p[r], np.sqrt(max(0.0, c[f, f] + c[r, r] - 2 * c[f, r])))
    return (p[0], np.sqrt(c[0, 0])), offsets, ref, outlying


largest = 0.0  # the largest difference seen, in parts of the size it is measured against


def close(a, b, size):
    global largest
    difference = abs(a - b) / max(size, 1e-9)
    largest = max(largest, difference)
    return difference <= 1e-7


def main():
    program = sys.argv[1]
    seed = int(os.environ.get("VFOCUS_NIGHT_SEED", "20261218"))
    rng = np.random.default_rng(seed)
    failures = outliers = 0
    for night in range(NIGHTS):
        with tempfile.TemporaryDirectory() as folder:
            kind = "nina" if night % 2 == 0 else "kstars"
            files = (write_nina_night if kind == "nina" else write_kstars_night)(rng, folder)
            done = subprocess.run([program, "--json", "--model", "hyperbola", *files],
                                  capture_output=True, text=True)
            got = json.loads(done.stdout)
            name = f"night {night} ({kind}, seed {seed})"
            if done.returncode != 0 or "error" in got:
                print(f"FAIL {name}: status {done.returncode}: {done.stdout} {done.stderr}")
                failures += 1
                continue
            (k, k_sigma), offsets, ref, outlying = reference(got["runs"])
            coefficient = got["temperature_coefficient"]
            problems = []
            if [o["run"] for o in got["outlying_runs"]] != outlying:
                problems.append(f"outlying runs {got['outlying_runs']}, want {outlying}")
            if not (close(coefficient["value"], k, abs(k) + k_sigma) and close(coefficient["sigma"], k_sigma, k_sigma)):
                problems.append(f"coefficient {coefficient}, want {k} ± {k_sigma}")
            if got["reference_filter"] != ref:
                problems.append(f"reference {got['reference_filter']}, want {ref}")
            for filter_name, (value, sigma) in offsets.items():
                offset = got["filter_offsets"][filter_name]
                if not (close(offset["value"], value, abs(value) + sigma) and close(offset["sigma"], sigma, sigma)):
                    problems.append(f"offset {filter_name} {offset}, want {value} ± {sigma}")
            if problems:
                print(f"FAIL {name}: " + "; ".join(problems))
                failures += 1
            outliers += len(outlying)
    print(f"night reference: {NIGHTS - failures} passed, {failures} failed ({outliers} outlying "
          f"runs, largest difference {largest:.1e})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
