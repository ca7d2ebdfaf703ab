#!/usr/bin/python3
"""vfocus-measure on 20 frames of 4000 x 3000 16-bit pixels (about 460 MB), timed as whole
processes: against the script a Python user would write (astropy and SEP's Python binding),
against the floor of reading and converting the same bytes once, and on one frame on one core
far from focus and near it. Then each frames row of the speed table beside its floor, a program
that only reads the frames with CFITSIO into floats: one frame of FWHM 3, 8.5 and 16.5 px on one
core, the run of 20 on as many threads as vfocus-measure starts workers, and the workers and
memory under taskset.

    measure_bench.py VFOCUS_MEASURE READ_FLOOR CFITSIO_FLOOR PEAK_RSS

VFOCUS_BENCH_FRAMES=DIR writes the frames into DIR and keeps them (for perf).
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT, FRAMES = 4000, 3000, 20


def moffat(fwhm, half):
    alpha = fwhm / (2 * np.sqrt(2 ** (1 / 3) - 1))
    y, x = np.mgrid[-half:half + 1, -half:half + 1]
    profile = (1 + (x**2 + y**2) / alpha**2) ** -3.0
    return profile / profile.sum()


def write_frame(path, fwhm, position, stars, rng):
    xs, ys, fluxes = stars
    half = int(4 * fwhm) + 2
    stamp = moffat(fwhm, half)
    light = np.full((HEIGHT, WIDTH), 1000.0)
    for x, y, flux in zip(xs, ys, fluxes):
        light[y - half:y + half + 1, x - half:x + half + 1] += flux * stamp
    pixels = np.clip(rng.poisson(light) + rng.normal(0, 5, light.shape), 0, 65535)
    header = fits.Header([("FOCUSPOS", position)])
    fits.PrimaryHDU(pixels.astype(np.uint16), header=header).writeto(path, overwrite=True)
    return path


def star_positions(rng, margin):
    xs = rng.uniform(margin, WIDTH - margin, 1500).astype(int)
    ys = rng.uniform(margin, HEIGHT - margin, 1500).astype(int)
    return xs, ys, rng.uniform(2e5, 8e5, 1500)


def write_frames(directory):
    rng = np.random.default_rng(5)
    stars = star_positions(rng, 60)
    return [write_frame(os.path.join(directory, "bench_%02d.fits" % i),
                        3 * np.sqrt(1 + ((i - 9.6) / 3) ** 2), 1000 + 10 * i, stars, rng)
            for i in range(FRAMES)]


# The single frames of the table: near focus, defocused and far from focus.
SINGLE_FWHMS = (3.0, 8.5, 16.5)


def write_single_frames(directory):
    rng = np.random.default_rng(7)
    stars = star_positions(rng, 80)
    return [write_frame(os.path.join(directory, "single_fwhm_%04.1f.fits" % fwhm), fwhm, 1000,
                        stars, rng)
            for fwhm in SINGLE_FWHMS]


def wall(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def side_by_side(ours, floor, rounds=9):
    """Both commands run in turns: the median of each one's times and of the rounds' ratios."""
    times, floors, ratios = [], [], []
    for _ in range(rounds):
        times.append(wall(ours))
        floors.append(wall(floor))
        ratios.append(times[-1] / floors[-1])
    return statistics.median(times), statistics.median(floors), statistics.median(ratios)


def most_threads(command):
    """The most threads the process ran at once, looked at every millisecond."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    most = 1
    while child.poll() is None:
        try:
            most = max(most, len(os.listdir("/proc/%d/task" % child.pid)))
        except FileNotFoundError:
            pass
        time.sleep(0.001)
    return most


def peak_memory(peak_rss, command):
    """The peak resident memory of `command` in MB, taken by PEAK_RSS: a child forked from this
    Python would count the Python's own memory in its peak."""
    child = subprocess.run([peak_rss, *command], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True)
    return int(child.stderr.strip().splitlines()[-1].split()[1]) / 1e6


def table_rows(measure, cfitsio_floor, peak_rss, paths, singles):
    print("vfocus-measure against CFITSIO reading the same frames into floats (whole processes "
          "in turns, medians of 9):")
    for fwhm, path, aim in zip(SINGLE_FWHMS, singles, (1.5, 1.8, 2.2)):
        ours, floor, ratio = side_by_side(["taskset", "-c", "0", measure, path],
                                          ["taskset", "-c", "0", cfitsio_floor, path])
        print("  one frame, one core, FWHM %4.1f px  %6.1f ms   floor %5.1f ms   %.2fx   "
              "(aim %.1fx)" % (fwhm, ours * 1e3, floor * 1e3, ratio, aim))
    # A run of one worker measures on its main thread; more are threads besides it.
    threads = most_threads([measure, *paths])
    workers = threads - 1 if threads > 1 else 1
    ours, floor, ratio = side_by_side([measure, *paths],
                                      [cfitsio_floor, "--threads", str(workers), *paths])
    print("  %d frames, %2d workers              %6.1f ms   floor %5.1f ms   %.2fx   "
          "(aim 2.5x; the floor on %d threads)" % (len(paths), workers, ours * 1e3, floor * 1e3,
                                                  ratio, workers))
    if workers != 8:
        # The table's figure was taken against the read on eight threads.
        ours, floor, ratio = side_by_side([measure, *paths],
                                          [cfitsio_floor, "--threads", "8", *paths])
        print("  %d frames, %2d workers              %6.1f ms   floor %5.1f ms   %.2fx   "
              "(the floor on 8 threads)" % (len(paths), workers, ours * 1e3, floor * 1e3, ratio))
    everyone = sorted(os.sched_getaffinity(0))
    for processors in (everyone, everyone[:1], everyone[:4]):
        prefix = ["taskset", "-c", ",".join(map(str, processors))]
        threads = most_threads([*prefix, measure, *paths])
        memory = peak_memory(peak_rss, [*prefix, measure, *paths])
        print("  on %2d processors: %2d threads at most, peak memory %4.0f MB" % (
            len(processors), threads, memory))


def timed(command, repeats=3):
    """The best wall time of `repeats` runs, and the largest peak resident memory, in MB."""
    best, peak = float("inf"), 0
    for _ in range(repeats):
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        best = min(best, time.perf_counter() - start)
        peak = max(peak, usage.ru_maxrss / 1024)
        if status != 0:
            sys.exit("failed: %s" % " ".join(command))
    return best, peak


def main():
    measure, floor, cfitsio_floor, peak_rss = sys.argv[1:5]
    kept = os.environ.get("VFOCUS_BENCH_FRAMES")
    directory = kept or tempfile.mkdtemp(prefix="vfocus-measure-bench-")
    os.makedirs(directory, exist_ok=True)
    try:
        paths = write_frames(directory)
        singles = write_single_frames(directory)
        megabytes = sum(os.path.getsize(p) for p in paths) / 1e6
        # Warm the page cache, so that every contender reads from memory.
        timed([floor, *paths], 1)
        ours, our_memory = timed([measure, *paths])
        floor_time, _ = timed([floor, *paths])
        script, script_memory = timed([sys.executable, os.path.join(HERE, "python_measure.py"),
                                       *paths], 1)
        # The first frame is the most defocused (FWHM 10 px), the eleventh nearest focus (3 px).
        defocused, _ = timed(["taskset", "-c", "0", measure, paths[0]])
        focused, _ = timed(["taskset", "-c", "0", measure, paths[10]])
        print("vfocus-measure, %d frames of %d x %d 16-bit pixels (%.0f MB):" % (
            FRAMES, WIDTH, HEIGHT, megabytes))
        print("  vfocus-measure          %7.3f s   peak memory %5.0f MB" % (ours, our_memory))
        print("  Python (astropy + SEP)  %7.3f s   peak memory %5.0f MB   %.1fx slower" % (
            script, script_memory, script / ours))
        print("  floor: read + convert   %7.3f s   (vfocus-measure takes %.2fx the floor)" % (
            floor_time, ours / floor_time))
        print("  one frame on one core   %7.3f s   at FWHM 10 px, %.3f s near focus (whole "
              "process)" % (defocused, focused))
        table_rows(measure, cfitsio_floor, peak_rss, paths, singles)
    finally:
        if not kept:
            shutil.rmtree(directory)


if __name__ == "__main__":
    main()
