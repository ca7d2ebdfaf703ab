#!/usr/bin/python3
"""vfocus-night on focus logs of 10^3, 10^4 and 10^5 runs against the floor of reading them
(read_floor.cpp: the same reader, nothing fitted), each a whole process: median wall time of
rounds in which the two run in turns, and the median of the rounds' ratios with the least and
the most of them beside it.

Each log is one line a run, as KStars writes it: a night cooling from 14 to 2 °C, L every other
run and R, G, B in turn between, best focus on a line of -23.5 steps/°C with 8 steps of noise.

Usage: night_bench.py PATH-TO-vfocus-night BENCH-DIR  (holding vfocus-night-read-floor and
vfocus-peak-rss)
"""
import datetime
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from in_turns import measure_pair  # noqa: E402

RUNS = (1_000, 10_000, 100_000)
REPEATS = 9
OFFSETS = {"L": 0, "R": 35, "G": -18, "B": 61}
START = datetime.datetime(2026, 12, 18, 21)


def write_log(path, n, seed):
    rng = random.Random(seed)
    with open(path, "w") as log:
        log.write("date, time, position, temperature, filter, HFR, altitude\n")
        for i in range(n):
            name = "L" if i % 2 == 0 else "RGB"[(i // 2) % 3]
            temperature = 14 - 12 * i / n + rng.uniform(-0.4, 0.4)
            focus = 31250 - 23.5 * (temperature - 10) + OFFSETS[name] + rng.gauss(0, 8)
            start = START + datetime.timedelta(seconds=30 * i)
            log.write(f"{start:%Y-%m-%d, %H:%M:%S}, {focus:.0f}, {temperature:.1f}, {name}, "
                      "1.9, 40.0\n")


def main():
    program, bench = sys.argv[1], sys.argv[2]
    floor = os.path.join(bench, "vfocus-night-read-floor")
    peak_rss = os.path.join(bench, "vfocus-peak-rss")
    print(f"{'runs':>7} {'vfocus-night':>13} {'read floor':>11} {'ratio':>6} {'(least-most)':>13} "
          f"{'peak MB':>8} {'floor':>6}")
    with tempfile.TemporaryDirectory() as folder:
        for n in RUNS:
            path = os.path.join(folder, f"night-{n}.log")
            write_log(path, n, seed=n)
            (ours, theirs), (our_peak, their_peak), (ratio, least, most), _ = measure_pair(
                peak_rss, [program, path], [floor, path], REPEATS)
            print(f"{n:>7} {ours:>11.3f} s {theirs:>9.3f} s {ratio:>5.2f}x "
                  f"{f'({least:.2f}-{most:.2f})':>13} {our_peak / 1e6:>8.1f} "
                  f"{their_peak / 1e6:>6.1f}", flush=True)


if __name__ == "__main__":
    main()
