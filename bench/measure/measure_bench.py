#!/usr/bin/python3
"""vfocus-measure on 20 frames of 4000 x 3000 16-bit pixels (about 460 MB), timed as whole
processes: against the script a Python user would write (astropy and SEP's Python binding),
against the floor of reading and converting the same bytes once, and on one frame on one core
far from focus and near it.

    measure_bench.py VFOCUS_MEASURE READ_FLOOR
"""

import os
import shutil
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


def write_frames(directory):
    rng = np.random.default_rng(5)
    xs = rng.uniform(60, WIDTH - 60, 1500).astype(int)
    ys = rng.uniform(60, HEIGHT - 60, 1500).astype(int)
    fluxes = rng.uniform(2e5, 8e5, 1500)
    paths = []
    for i in range(FRAMES):
        fwhm = 3 * np.sqrt(1 + ((i - 9.6) / 3) ** 2)
        half = int(4 * fwhm) + 2
        stamp = moffat(fwhm, half)
        light = np.full((HEIGHT, WIDTH), 1000.0)
        for x, y, flux in zip(xs, ys, fluxes):
            light[y - half:y + half + 1, x - half:x + half + 1] += flux * stamp
        pixels = np.clip(rng.poisson(light) + rng.normal(0, 5, light.shape), 0, 65535)
        path = os.path.join(directory, "bench_%02d.fits" % i)
        header = fits.Header([("FOCUSPOS", 1000 + 10 * i)])
        fits.PrimaryHDU(pixels.astype(np.uint16), header=header).writeto(path)
        paths.append(path)
    return paths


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
    measure, floor = sys.argv[1], sys.argv[2]
    directory = tempfile.mkdtemp(prefix="vfocus-measure-bench-")
    try:
        paths = write_frames(directory)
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
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
