#!/usr/bin/python3
"""vfocus-fit on 10^5 and 10^6 readings against numpy.loadtxt + scipy.optimize.curve_fit on the
same file, each timed as a whole process (the median of several runs).

Usage: fit_bench.py PATH-TO-vfocus-fit
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REPEATS = {100_000: 7, 1_000_000: 3}


def write_run(path, n, seed):
    """A hyperbola with noise around position 37750, as a focuser run of n readings."""
    rng = np.random.default_rng(seed)
    x = np.sort(rng.uniform(36000, 39500, n)).round(1)
    y = 2.1 * np.sqrt(1 + ((x - 37750) / 210) ** 2) + rng.normal(0, 0.05, n)
    np.savetxt(path, np.column_stack([x, y]), delimiter=",", fmt=["%.1f", "%.4f"])


def median_seconds(command, environment=None, repeats=3):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=environment)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    program = sys.argv[1]
    # OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE, set on some machines here for old OpenBLAS builds,
    # slow a current NumPy: the script runs without them, as on a user's machine.
    scipy_environment = {key: value for key, value in os.environ.items()
                         if key not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    script = [sys.executable, os.path.join(HERE, "scipy_fit.py")]
    print(f"{'readings':>9} {'model':<10} {'vfocus-fit':>11} {'numpy+scipy':>12} {'ratio':>7}")
    with tempfile.TemporaryDirectory() as folder:
        for n, repeats in REPEATS.items():
            path = os.path.join(folder, f"run-{n}.csv")
            write_run(path, n, seed=n)
            for model in ("hyperbola", "parabola", "v", "trend", "all"):
                ours = median_seconds([program, "--model", model, path], repeats=repeats)
                line = f"{n:>9} {model:<10} {ours:>9.3f} s"
                if model in ("hyperbola", "parabola"):
                    theirs = median_seconds(script + [model, path], scipy_environment, repeats)
                    line += f" {theirs:>10.3f} s {theirs / ours:>6.1f}x"
                print(line, flush=True)


if __name__ == "__main__":
    main()
