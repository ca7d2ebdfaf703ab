#!/usr/bin/python3
"""Hostile inputs for the programs, made here from the formats and run under the sanitizers: damaged
and odd frames (fpack headers and tile tables edited, frames narrower than a bin, specks, crowded
fields, files cut short), logs torn mid-line or larger than the readers' buffer, a night given
the same file twice. Not part of CI: run it by hand on an asan build and read the counts.

    tests/stress/hostile_inputs.py BIN_DIR [WORK_DIR]

BIN_DIR holds vfocus-measure, vfocus-fit and vfocus-night (build-asan/bin after
`cmake --preset asan && cmake --build --preset asan`). Each run ends in one of: a message (exit
1 or 2 with text on stderr, or --json's error object), a result (exit 0), a fault (a signal, a sanitizer's report, or a
run still going after a minute);
the script prints the counts and every fault, and exits 1 when there is one."""

import os
import subprocess
import sys
import tempfile

import numpy as np
from astropy.io import fits


def card_edits(path, edits, out):
    """The FITS file at `path` with each (keyword, value) of `edits` written over its card."""
    data = bytearray(open(path, "rb").read())
    for key, value in edits:
        text = (key.ljust(8) + "= " + value.rjust(20)).ljust(80).encode()
        at = data.find(key.ljust(8).encode() + b"=")
        data[at:at + 80] = text
    open(out, "wb").write(data)


def frames(work):
    rng = np.random.default_rng(1)
    yy, xx = np.mgrid[0:256, 0:256]
    sky = 1000 + rng.normal(0, 10, (256, 256))
    for _ in range(30):
        cx, cy = rng.uniform(20, 236, 2)
        sky += 20000 * (1 + ((xx - cx) ** 2 + (yy - cy) ** 2) / 9) ** -3
    image = sky.astype(np.uint16)
    made = []
    plain = os.path.join(work, "stars.fits")
    fits.PrimaryHDU(image, header=fits.Header([("FOCUSPOS", 1000)])).writeto(plain)
    made.append(plain)
    for kind in ("RICE_1", "GZIP_1", "GZIP_2", "HCOMPRESS_1", "PLIO_1"):
        path = os.path.join(work, "packed-%s.fits.fz" % kind)
        # PLIO takes non-negative integers below 2**24, which unsigned 16-bit data are not to
        # astropy (it stores them offset by BZERO).
        pixels = image.astype(np.int32) if kind == "PLIO_1" else image
        fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(
            pixels, header=fits.Header([("FOCUSPOS", 1000)]), compression_type=kind)]).writeto(path)
        made.append(path)
        for i, edits in enumerate([[("ZTILE1", "0")], [("ZTILE1", "100000")],
                                   [("ZNAXIS1", "0")], [("ZBITPIX", "7")],
                                   [("ZVAL1", "0")], [("ZVAL1", "2147483647")],
                                   [("ZVAL2", "9")], [("NAXIS2", "3")], [("PCOUNT", "1")]]):
            if not all(open(path, "rb").read().find(k.ljust(8).encode() + b"=") >= 0
                       for k, _ in edits):
                continue
            out = os.path.join(work, "damaged-%s-%d.fits.fz" % (kind, i))
            card_edits(path, edits, out)
            made.append(out)
        data = open(path, "rb").read()
        for cut in (len(data) // 2, len(data) - 100):
            out = os.path.join(work, "cut-%s-%d.fits.fz" % (kind, cut))
            open(out, "wb").write(data[:cut])
            made.append(out)
        # Every byte of the tile table's first rows flipped in turn.
        table = data.find(b"END" + b" " * 77, 2880) // 2880 * 2880 + 2880
        for at in range(table, table + 32, 3):
            flipped = bytearray(data)
            flipped[at] ^= 0xFF
            out = os.path.join(work, "flip-%s-%d.fits.fz" % (kind, at))
            open(out, "wb").write(flipped)
            made.append(out)
    for w, h in [(1, 1048576), (1048576, 1), (3, 2700000), (5, 5)]:
        path = os.path.join(work, "narrow-%dx%d.fits" % (w, h))
        fits.PrimaryHDU(np.full((h, w), 100, np.uint8)).writeto(path)
        made.append(path)
    specks = rng.normal(1000, 10, (300, 400))
    for _ in range(40):
        x, y = rng.integers(5, 395), rng.integers(5, 295)
        specks[y, x:x + 3] += 5000
    path = os.path.join(work, "specks.fits")
    fits.PrimaryHDU(specks.astype(np.float32), header=fits.Header([("FOCUSPOS", 1)])).writeto(path)
    made.append(path)
    # Colour mosaics too small for a window, or of one.
    for w, h in [(1, 7), (7, 1), (2, 2), (3, 1048576)]:
        path = os.path.join(work, "mosaic-%dx%d.fits" % (w, h))
        fits.PrimaryHDU(np.full((h, w), 100, np.uint16),
                        header=fits.Header([("BAYERPAT", "RGGB")])).writeto(path)
        made.append(path)
    return made


def name_patterns(work, measure, fit):
    """--position-from-name's patterns from outside, catastrophic for a backtracking search
    or huge when compiled, on a frame without a position whose name is as long as names are."""
    rng = np.random.default_rng(2)
    frame = os.path.join(work, "a" * 245 + "_1000.fits")
    fits.PrimaryHDU(rng.normal(1000, 10, (64, 64)).astype(np.float32)).writeto(frame)
    patterns = ["^(a+)+$", "(a|aa)+b", "((a*)*)*x", "(a|a?)+_(\\d+)", "(a{1000}){1000}",
                "(a{65535})", "((((((((((a*)*)*)*)*)*)*)*)*)*)*!", "(" * 120 + ")" * 120,
                "(\\d)\\1", "[", "(?=a)(a)", "(\\d+)\\.fits$", "\\", "(.*)" * 60]
    return [[program, "--position-from-name", pattern, frame]
            for pattern in patterns for program in (measure, fit)]


def logs(work):
    made = []
    kstars = os.path.join(work, "big-focus.log")
    with open(kstars, "w") as f:
        f.write("date, time, position, temperature, filter, HFR, altitude\n")
        for i in range(3000):
            f.write("2026-12-18, 21:%02d:%02d, %d, %.1f, L, %.3f, 40.0\n"
                    % (i // 60 % 60, i % 60, 30000 + i, 5 - i / 1000, 1.9 + i % 7 / 100))
    made.append(kstars)
    whole = open(kstars).read()
    for cut in (len(whole) - 3, len(whole) - 20, len(whole) - 30):
        path = os.path.join(work, "torn-%d.log" % cut)
        open(path, "w").write(whole[:cut])
        made.append(path)
    return made


def run(arguments):
    try:
        result = subprocess.run(arguments, capture_output=True, text=True, errors="replace",
                                timeout=60)
    except subprocess.TimeoutExpired:
        return "fault", "still running after 60 s"
    fault = result.returncode < 0 or "Sanitizer" in result.stderr or "runtime error" in result.stderr
    if fault:
        return "fault", result.stderr[-600:]
    if result.returncode == 0:
        return "result", ""
    # With --json a message is the error object on stdout.
    told = result.stderr.strip() or result.stdout.startswith('{"error":')
    return ("message", "") if told else ("fault", "exit %d without a message" % result.returncode)


def main():
    binaries = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="vfocus-hostile-")
    os.makedirs(work, exist_ok=True)
    measure, fit, night = (os.path.join(binaries, p)
                           for p in ("vfocus-measure", "vfocus-fit", "vfocus-night"))
    made = frames(work)
    runs = [[measure, path] for path in made] + [[measure, "--json", path] for path in made]
    runs += name_patterns(work, measure, fit)
    made = logs(work)
    for path in made:
        runs += [[fit, "--list-runs", path], [night, path]]
    runs.append([night, made[0], made[0]])
    counts = {"message": 0, "result": 0, "fault": 0}
    for arguments in runs:
        outcome, details = run(arguments)
        counts[outcome] += 1
        if outcome == "fault":
            print("FAULT", " ".join(arguments[1:]), details, sep="\n  ")
    print("%d runs: %d ended in a message, %d in a result, %d in a fault"
          % (len(runs), counts["message"], counts["result"], counts["fault"]))
    return 1 if counts["fault"] else 0


if __name__ == "__main__":
    sys.exit(main())
