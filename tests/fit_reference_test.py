#!/usr/bin/python3
"""vfocus-fit against SciPy on seeded synthetic focus runs.

Hyperbolas and V's with noise and sides of unequal slopes, 7 to 15 readings, some with width
errors (and so weighted), are fitted by vfocus-fit --model all --json and by an independent
reference: scipy.optimize.curve_fit for the hyperbola and the parabola, and for v and trend the
exact least-squares V by brute force, numpy.linalg.lstsq on every gap between positions and at
every position. Best focus must agree within 1e-6 of the run's span for v and trend, within 1e-4
for the others, and the hyperbola's sigma within 5 % of the robust sigma (from the hyperbola
grown by a column letting one side's b differ) computed here from SciPy's solution.

The outlier test's Student t quantiles, printed by a small probe, must agree with
scipy.stats.t.isf within 1e-8 (SciPy's own inversion is no closer) and give back their tail
probability under t.sf within 1e-10.

Usage: fit_reference_test.py PATH-TO-vfocus-fit PATH-TO-student_t_probe
       (VFOCUS_FIT_SEED=N replays another run)
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.optimize import brentq, curve_fit
from scipy.stats import norm
from scipy.stats import t as student_t

RUNS = 200


def hyperbola(x, a, b, c):
    return a * np.sqrt(1 + ((x - c) / b) ** 2)


def synthetic_run(rng, shape):
    n = int(rng.integers(7, 16))
    step = rng.uniform(20, 300)
    focus = rng.uniform(1000, 60000)
    # Focus between readings, not on one, and not always in the middle of the run.
    positions = focus + step * (np.arange(n) - (n - 1) / 2 + rng.uniform(-1.5, 1.5))
    if shape == "hyperbola":
        truth = hyperbola(positions, rng.uniform(1.5, 4), rng.uniform(1, 4) * step, focus)
    else:
        # Sides that fall and rise at rates of their own, up to three times apart.
        slopes = rng.uniform(0.5, 2, 2) / step
        distance = positions - focus
        truth = rng.uniform(1, 3) + np.where(distance < 0, -slopes[0], slopes[1]) * distance
    errors = rng.uniform(0.02, 0.1, n) if rng.random() < 0.3 else None
    noise = errors if errors is not None else np.full(n, rng.uniform(0.02, 0.1))
    return positions, truth + rng.normal(0, noise), errors


def weights_of(n, errors):
    return np.ones(n) if errors is None else 1 / errors**2


def robust_hyperbola_sigma(x, y, errors, p):
    """The sigma of c robust to a wrong shape, from SciPy's solution. The hyperbola grown by a
    column that lets one side's b differ is solved by one linear step; each reading's noise is
    its grown residual squared over 1 - its grown leverage. Sigma is the reach about c that
    holds 68.27 % of a normal of mean the step's move of c in the share it counts (none within
    one of its own spreads, whole from one and a half on), and of variance the hyperbola's
    spread of c under that noise plus, in that share, the move's own spread."""
    a, b, c = p[0], abs(p[1]), p[2]
    root = np.sqrt(weights_of(len(x), errors))
    t = (x - c) / b
    h = np.sqrt(1 + t * t)
    jacobian = np.column_stack([h, -a * t * t / (b * h), -a * t / (b * h)]) * root[:, None]
    residuals = (y - a * h) * root
    inverse = np.linalg.inv(jacobian.T @ jacobian)
    g = np.array([0.0, 0.0, 1.0])
    side = np.sign(t) * a * t * t / h * root
    grown = np.column_stack([jacobian, side])
    grown_inverse = np.linalg.inv(grown.T @ grown)
    step = grown_inverse @ (grown.T @ residuals)
    grown_residuals = residuals - grown @ step
    leverages = np.einsum("ij,jk,ik->i", grown, grown_inverse, grown)
    noise = grown_residuals**2 / np.maximum(1 - leverages, 1e-3)
    own = jacobian @ (inverse @ g)
    moved = grown @ (grown_inverse @ np.r_[g, 0.0]) - own
    spread = own**2 @ noise
    shift_spread = moved**2 @ noise
    shift = step[2]
    share = min(max((abs(shift) / np.sqrt(shift_spread) - 1) / 0.5, 0.0), 1.0)
    mean, sd = share * abs(shift), np.sqrt(spread + share * shift_spread)
    held = lambda reach: norm.cdf((reach - mean) / sd) - norm.cdf((-reach - mean) / sd)
    return brentq(lambda reach: held(reach) - (norm.cdf(1) - norm.cdf(-1)), 0, mean + 2 * sd,
                  xtol=1e-12 * (mean + sd))


def reference_hyperbola(x, y, errors):
    start = (y.min(), (x.max() - x.min()) / 4, x[np.argmin(y)])
    p, _ = curve_fit(hyperbola, x, y, p0=start, sigma=errors, maxfev=20000,
                     ftol=1e-14, xtol=1e-14, gtol=1e-14)
    return p[2], robust_hyperbola_sigma(x, y, errors, p)


def reference_parabola(x, y, errors):
    centre = x.mean()
    p, _ = curve_fit(lambda u, p0, p1, p2: p0 + p1 * u + p2 * u * u, x - centre, y,
                     sigma=errors)
    return centre - p[1] / (2 * p[2])


def weighted_lstsq(design, y, w):
    root = np.sqrt(w)
    coefficients, *_ = np.linalg.lstsq(design * root[:, None], y * root, rcond=None)
    residuals = (design @ coefficients - y) * root
    return coefficients, residuals @ residuals


def v_candidates(u, model):
    """Every V the exact optimum may be, as (design, vertex of the coefficients, admissible):
    for each gap between neighbouring positions the V with every reading on a known side, whose
    vertex must land in that gap, and for each position the V with its vertex there. Each side
    keeps readings at two positions or more, the vertex's own counting on both."""
    positions = np.unique(u)
    for g in range(1, len(positions) - 1):
        if g >= 2:
            low, high = positions[g - 1], positions[g]
            left = u < high
            if model == "v":
                design = np.column_stack([left, ~left, np.where(left, -u, u)]).astype(float)
                design[:, 1] *= -1
                vertex = lambda c: (c[0] + c[1]) / (2 * c[2])
                slopes = lambda c: (-c[2], c[2])
            else:
                design = np.column_stack([left, left * u, ~left, ~left * u]).astype(float)
                vertex = lambda c: (c[0] - c[2]) / (c[3] - c[1])
                slopes = lambda c: (c[1], c[3])
            yield design, vertex, slopes, (low, high)
        p = positions[g]
        if model == "v":
            design = np.column_stack([np.ones_like(u), np.abs(u - p)])
            slopes = lambda c: (-c[1], c[1])
        else:
            design = np.column_stack([np.ones_like(u), np.minimum(u - p, 0), np.maximum(u - p, 0)])
            slopes = lambda c: (c[1], c[2])
        yield design, (lambda c, p=p: p), slopes, (p, p)


def reference_v(x, y, errors, model):
    """The least-squares V over all gaps and positions, by brute force; None when no V with a
    falling and a rising side fits."""
    centre = x.mean()
    u = x - centre
    w = weights_of(len(x), errors)
    best = None
    for design, vertex, slopes, (low, high) in v_candidates(u, model):
        coefficients, sse = weighted_lstsq(design, y, w)
        falling, rising = slopes(coefficients)
        u0 = vertex(coefficients)
        if not (falling < 0 < rising and low <= u0 <= high):
            continue
        if best is None or sse < best[0] * (1 - 1e-9):
            best = (sse, u0)
    return None if best is None else centre + best[1]


def run_vfocus_fit(program, x, y, errors):
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as run_file:
        for i in range(len(x)):
            cells = [repr(float(x[i])), repr(float(y[i]))]
            if errors is not None:
                cells.append(repr(float(errors[i])))
            run_file.write(",".join(cells) + "\n")
    try:
        done = subprocess.run([program, "--model", "all", "--json", run_file.name],
                              capture_output=True, text=True, check=False)
    finally:
        os.unlink(run_file.name)
    if done.returncode != 0:
        raise RuntimeError(f"vfocus-fit exited {done.returncode}: {done.stdout}{done.stderr}")
    return {fit["model"]: fit for fit in json.loads(done.stdout)["fits"]}


def check_t_quantiles(probe):
    """The quantiles at the tails the outlier test uses (0.01 / 2N for N up to 10^7) and a
    few common ones, for degrees of freedom from 1 to 10^6; the number of failures."""
    cases = [(tail, degrees) for tail in (0.25, 0.025, 1e-3, 5e-4, 1e-6, 5e-9, 5e-10)
             for degrees in (1, 2, 3, 5, 7, 10, 30, 100, 1000, 12345, 1e5, 1e6)]
    done = subprocess.run([probe], input="".join(f"{q!r} {n!r}\n" for q, n in cases),
                          capture_output=True, text=True, check=True)
    failed = 0
    for (tail, degrees), line in zip(cases, done.stdout.split()):
        got = float(line)
        want = student_t.isf(tail, degrees)
        back = student_t.sf(got, degrees)
        # SciPy inverts its t.sf to about 1e-9; that t.sf gives the tail back far closer.
        if abs(got / want - 1) > 1e-8 or abs(back / tail - 1) > 1e-10:
            failed += 1
            print(f"FAIL t quantile of tail {tail!r}, {degrees!r} degrees: {got!r}, "
                  f"SciPy {want!r}, whose tail there is {back!r}")
    print(f"t quantiles: {len(cases) - failed} passed, {failed} failed")
    return failed


def main():
    program = sys.argv[1]
    quantiles_failed = check_t_quantiles(sys.argv[2])
    seed = int(os.environ.get("VFOCUS_FIT_SEED", "20261218"))
    rng = np.random.default_rng(seed)
    passed = failed = 0
    for index in range(RUNS):
        shape = "hyperbola" if index % 2 == 0 else "V"
        x, y, errors = synthetic_run(rng, shape)
        span = x.max() - x.min()
        fits = run_vfocus_fit(program, x, y, errors)
        hyperbola_focus, hyperbola_sigma = reference_hyperbola(x, y, errors)
        expected = {
            "v": reference_v(x, y, errors, "v"),
            "trend": reference_v(x, y, errors, "trend"),
            "hyperbola": hyperbola_focus,
            "parabola": reference_parabola(x, y, errors),
        }
        problems = []
        for model, focus in expected.items():
            got = fits[model].get("best_focus")
            # The V's are exact optima, the others converged iterations.
            tolerance = (1e-6 if model in ("v", "trend") else 1e-4) * span
            if got is None or focus is None:
                if (got is None) != (focus is None):
                    problems.append(f"{model} best focus {got!r}, reference {focus!r}")
            elif abs(got - focus) > tolerance:
                problems.append(f"{model} best focus {got!r}, reference {focus!r}")
        sigma = fits["hyperbola"]["sigma"]
        if abs(sigma / hyperbola_sigma - 1) > 0.05:
            problems.append(f"hyperbola sigma {sigma!r}, SciPy {hyperbola_sigma!r}")
        if problems:
            failed += 1
            print(f"FAIL run {index} ({shape}, {len(x)} readings, "
                  f"{'weighted' if errors is not None else 'unweighted'}, seed {seed}):")
            for problem in problems:
                print("  " + problem)
        else:
            passed += 1
    print(f"fit reference: {passed} passed, {failed} failed")
    return 1 if failed or quantiles_failed else 0


if __name__ == "__main__":
    sys.exit(main())
