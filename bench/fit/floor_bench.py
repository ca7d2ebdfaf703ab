#!/usr/bin/python3
"""vfocus-fit on 10^6 readings against the floor (floor_fit.cpp: one read, one scan, fits on
sums), on the same sorted and shuffled files, each a whole process: median wall time over
several runs, peak resident memory, and that memory per reading.

Usage: floor_bench.py PATH-TO-vfocus-fit BENCH-DIR  (holding vfocus-fit-floor and vfocus-peak-rss)
"""
import os
import statistics
import subprocess
import sys
import tempfile

import numpy as np

N = 1_000_000
REPEATS = 5
PEAK_RSS = None


def write_run(path, n, seed, shuffled):
    rng = np.random.default_rng(seed)
    x = np.sort(rng.uniform(36000, 39500, n)).round(1)
    y = 2.1 * np.sqrt(1 + ((x - 37750) / 210) ** 2) + rng.normal(0, 0.05, n)
    order = rng.permutation(n) if shuffled else np.arange(n)
    np.savetxt(path, np.column_stack([x[order], y[order]]), delimiter=",", fmt=["%.1f", "%.4f"])


def measure(command):
    """Median seconds, peak RSS in bytes, and the last run's output."""
    times, peaks, output = [], [], ""
    for _ in range(REPEATS):
        done = subprocess.run([PEAK_RSS] + command, capture_output=True, text=True, check=True)
        seconds, peak = done.stderr.split("\n")[-2].split()
        times.append(float(seconds))
        peaks.append(int(peak))
        output = done.stdout
    return statistics.median(times), max(peaks), output


def main():
    global PEAK_RSS
    program, bench = sys.argv[1], sys.argv[2]
    floor = os.path.join(bench, "vfocus-fit-floor")
    PEAK_RSS = os.path.join(bench, "vfocus-peak-rss")
    print(f"{'file':<9} {'model':<10} {'vfocus-fit':>11} {'floor':>9} {'ratio':>6} "
          f"{'bytes/reading':>14} {'floor':>6}")
    with tempfile.TemporaryDirectory() as folder:
        floor_times = {}
        for shuffled in (False, True):
            name = "shuffled" if shuffled else "sorted"
            path = os.path.join(folder, f"run-{name}.csv")
            write_run(path, N, seed=N, shuffled=shuffled)
            for model in ("hyperbola", "parabola", "v", "trend"):
                ours, our_peak, _ = measure([program, "--model", model, path])
                # v and trend have no floor of their own: they are held to the hyperbola's.
                floor_model = model if model in ("hyperbola", "parabola") else "hyperbola"
                if (name, floor_model) not in floor_times:
                    floor_times[(name, floor_model)] = measure([floor, floor_model, path])
                theirs, their_peak, _ = floor_times[(name, floor_model)]
                print(f"{name:<9} {model:<10} {ours:>9.3f} s {theirs:>7.3f} s "
                      f"{ours / theirs:>5.2f}x {our_peak / N:>14.0f} {their_peak / N:>6.0f}",
                      flush=True)
            for model in ("hyperbola", "parabola"):
                _, _, ours = measure([program, "--json", "--model", model, path])
                _, _, theirs = floor_times[(name, model)]
                print(f"  {name} {model}: vfocus-fit {ours.strip()[:160]}")
                print(f"  {name} {model}: floor best focus and sigma {theirs.strip()}")


if __name__ == "__main__":
    main()
