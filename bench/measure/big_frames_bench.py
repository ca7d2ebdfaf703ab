#!/usr/bin/python3
"""Peak memory of vfocus-measure on runs of big frames, as whole processes: eight fpack (RICE)
frames of 16384 x 16384 pixels, the largest a frame may have (about 4 MB each on disk, 1.1 GB to
measure), and twenty of 4000 x 3000, each run on every processor the process may use and held to
one with taskset -c 0 (medians of three runs).

    big_frames_bench.py VFOCUS_MEASURE PEAK_RSS
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import numpy as np
from astropy.io import fits


def star_field(width, height, stars, rng):
    pixels = np.full((height, width), 1000, dtype=np.uint16)
    y, x = np.mgrid[-8:9, -8:9]
    star = (20000 * np.exp(-(x**2 + y**2) / (2 * 1.5**2))).astype(np.uint16)
    for _ in range(stars):
        cx = rng.integers(50, width - 50)
        cy = rng.integers(50, height - 50)
        pixels[cy - 8:cy + 9, cx - 8:cx + 9] += star
    return pixels


def write_run(directory, name, count, hdu):
    """`count` frames of the same bytes, as links to one file."""
    first = os.path.join(directory, "%s_00.fits" % name)
    fits.HDUList(hdu).writeto(first)
    paths = [first]
    for i in range(1, count):
        paths.append(os.path.join(directory, "%s_%02d.fits" % (name, i)))
        os.link(first, paths[-1])
    return paths


def peak(command, repeats=3):
    """Median wall time in seconds and median peak resident memory in MB of `repeats` runs of
    one whole process."""
    seconds, megabytes = [], []
    for _ in range(repeats):
        child = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
        if child.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(command), child.stderr))
        wall, rss = child.stderr.strip().splitlines()[-1].split()
        seconds.append(float(wall))
        megabytes.append(int(rss) / 1e6)
    return statistics.median(seconds), statistics.median(megabytes)


def main():
    measure, peak_rss = sys.argv[1], sys.argv[2]
    rng = np.random.default_rng(1)
    directory = tempfile.mkdtemp(prefix="vfocus-big-frames-")
    try:
        huge = fits.CompImageHDU(star_field(16384, 16384, 300, rng), compression_type="RICE_1")
        huge.header["FOCUSPOS"] = 1000
        runs = [("8 x 16384 x 16384 RICE", write_run(directory, "huge", 8,
                                                     [fits.PrimaryHDU(), huge]))]
        plain = fits.PrimaryHDU(star_field(4000, 3000, 1500, rng))
        plain.header["FOCUSPOS"] = 1000
        runs.append(("20 x 4000 x 3000 16-bit", write_run(directory, "plain", 20, [plain])))
        pages = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
        print("physical memory %.1f GB, %d processors usable" %
              (pages / 1e9, len(os.sched_getaffinity(0))))
        print("%-26s %-14s %9s %11s" % ("run", "processors", "time (s)", "peak (MB)"))
        for name, paths in runs:
            for label, prefix in (("all", []), ("taskset -c 0", ["taskset", "-c", "0"])):
                seconds, megabytes = peak([peak_rss, *prefix, measure, *paths])
                print("%-26s %-14s %9.2f %11.0f" % (name, label, seconds, megabytes))
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
