#!/usr/bin/python3
"""vfocus-fit on 10^6 readings against the floor (floor_fit.cpp: one read, one scan, fits on
sums), on the same sorted and shuffled files, each a whole process: median wall time over
several runs, peak resident memory, and that memory per reading.

On a machine shared with other work the load changes from one second to the next, and two
programs measured one after the other are measured under different loads. So the two are run in
turns, vfocus-fit and the floor one after the other in each round, and the ratio given is the
median of the rounds' ratios, with the least and the most of them beside it.

Usage: floor_bench.py PATH-TO-vfocus-fit BENCH-DIR  (holding vfocus-fit-floor and vfocus-peak-rss)
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from in_turns import measure_pair, run_once  # noqa: E402

N = 1_000_000
REPEATS = 9


def write_run(path, n, seed, shuffled):
    rng = np.random.default_rng(seed)
    x = np.sort(rng.uniform(36000, 39500, n)).round(1)
    y = 2.1 * np.sqrt(1 + ((x - 37750) / 210) ** 2) + rng.normal(0, 0.05, n)
    order = rng.permutation(n) if shuffled else np.arange(n)
    np.savetxt(path, np.column_stack([x[order], y[order]]), delimiter=",", fmt=["%.1f", "%.4f"])


def main():
    program, bench = sys.argv[1], sys.argv[2]
    floor = os.path.join(bench, "vfocus-fit-floor")
    peak_rss = os.path.join(bench, "vfocus-peak-rss")
    print(f"{'file':<9} {'model':<10} {'vfocus-fit':>11} {'floor':>9} {'ratio':>6} "
          f"{'(least-most)':>13} {'bytes/reading':>14} {'floor':>6}")
    with tempfile.TemporaryDirectory() as folder:
        for shuffled in (False, True):
            name = "shuffled" if shuffled else "sorted"
            path = os.path.join(folder, f"run-{name}.csv")
            write_run(path, N, seed=N, shuffled=shuffled)
            answers = {}
            for model in ("hyperbola", "parabola", "v", "trend"):
                # v and trend have no floor of their own: they are held to the hyperbola's.
                floor_model = model if model in ("hyperbola", "parabola") else "hyperbola"
                (ours, theirs), (our_peak, their_peak), (ratio, least, most), outputs = \
                    measure_pair(peak_rss, [program, "--model", model, path],
                                 [floor, floor_model, path], REPEATS)
                answers[model] = outputs[1]
                print(f"{name:<9} {model:<10} {ours:>9.3f} s {theirs:>7.3f} s "
                      f"{ratio:>5.2f}x {f'({least:.2f}-{most:.2f})':>13} "
                      f"{our_peak / N:>14.0f} {their_peak / N:>6.0f}", flush=True)
            for model in ("hyperbola", "parabola"):
                _, _, ours = run_once(peak_rss, [program, "--json", "--model", model, path])
                print(f"  {name} {model}: vfocus-fit {ours.strip()[:160]}")
                print(f"  {name} {model}: floor best focus and sigma {answers[model].strip()}")


if __name__ == "__main__":
    main()
