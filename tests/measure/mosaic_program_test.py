#!/usr/bin/python3
"""Colour cameras' mosaics measured by vfocus-measure: the same stars as a DNG (through LibRaw),
as FITS frames marked by BAYERPAT or by FILTER, and as a mono frame (mosaic_frames.py).

    mosaic_program_test.py VFOCUS_MEASURE

A mosaic is measured on the means of its 2 x 2 windows, which blur it by a 2 x 2 box: its
widths are to be those of the mono frame blurred so, within 2 % (their noise is drawn apart), and in sensor pixels; against
the mono frame itself they are wider by the box's quarter of a pixel squared, about 6 % on
stars of FWHM 3 px and nothing that counts at 9 px.
"""

import csv
import json
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from mosaic_frames import write_field  # noqa: E402
from program_checks import check, run_test  # noqa: E402

MEASURE = sys.argv[1]
WIDTH, HEIGHT = 480, 360


def measured(path, stars_file):
    """The frame's JSON report, and its stars from --stars."""
    result = subprocess.run([MEASURE, "--json", "--positions", "1", "--stars", stars_file, path],
                            capture_output=True, text=True)
    check(result.returncode == 0, "%s is measured: %r" % (path, result.stderr))
    with open(stars_file) as f:
        return json.loads(result.stdout)["frames"][0], list(csv.DictReader(f))


def boxed_mono(mono_path, path):
    """The mono frame blurred by the 2 x 2 box the mosaic's windows are."""
    with fits.open(mono_path) as hdus:
        pixels = hdus[0].data.astype(np.float64)
    box = (pixels[:-1, :-1] + pixels[1:, :-1] + pixels[:-1, 1:] + pixels[1:, 1:]) / 4
    fits.PrimaryHDU(box.astype(np.float32)).writeto(path)


def close(a, b, tolerance):
    return abs(a / b - 1) <= tolerance


def accepted_by_place(stars, shift):
    return {(round(float(s["x"]) + shift), round(float(s["y"]) + shift)): s
            for s in stars if s["rejection"] == "accepted"}


def check_field(work, name, fwhm, against_mono):
    paths, drawn = write_field(work, name, WIDTH, HEIGHT, fwhm)
    paths["boxed"] = os.path.join(work, name + "-boxed.fits")
    boxed_mono(paths["mono"], paths["boxed"])
    frames = {kind: measured(path, os.path.join(work, "%s-%s.csv" % (name, kind)))
              for kind, path in paths.items()}

    # LibRaw's DNG and the FITS mosaics, however marked, are one measurement, in sensor pixels.
    dng = frames["dng"][0]
    for kind in ("bayerpat", "filter"):
        fits_frame = frames[kind][0]
        for width in ("hfr", "fwhm"):
            check(close(dng[width]["value"], fits_frame[width]["value"], 1e-6),
                  "%s: the DNG's %s %r is the %s FITS mosaic's %r" % (
                      name, width, dng[width]["value"], kind, fits_frame[width]["value"]))
    check((dng["width_pixels"], dng["height_pixels"]) == (WIDTH - 1, HEIGHT - 1),
          "%s: the DNG is measured at the sensor's scale: %r x %r" % (
              name, dng["width_pixels"], dng["height_pixels"]))

    # The mosaic is the mono frame blurred by its windows, frame by frame and star by star.
    boxed = frames["boxed"][0]
    for width in ("hfr", "fwhm"):
        check(close(dng[width]["value"], boxed[width]["value"], 0.02),
              "%s: the mosaic's %s %.3f is the boxed mono frame's %.3f" % (
                  name, width, dng[width]["value"], boxed[width]["value"]))
    mosaic_stars = accepted_by_place(frames["dng"][1], 0)
    boxed_stars = accepted_by_place(frames["boxed"][1], 0)
    pairs = [(mosaic_stars[k], boxed_stars[k]) for k in mosaic_stars.keys() & boxed_stars.keys()]
    agreeing = [close(float(m["hfr"]), float(b["hfr"]), 0.05) for m, b in pairs]
    check(len(pairs) >= len(drawn) - 4 and np.mean(agreeing) >= 0.9,
          "%s: star by star the mosaic's HFR is the boxed mono frame's: %d of %d pairs within "
          "5 %%" % (name, sum(agreeing), len(pairs)))

    # Against the mono frame itself, wider by the box alone.
    mono = frames["mono"][0]
    ratio = dng["hfr"]["value"] / mono["hfr"]["value"] - 1
    check(against_mono[0] <= ratio <= against_mono[1],
          "%s: the mosaic's HFR %.3f is the mono frame's %.3f, %+.1f %%" % (
              name, dng["hfr"]["value"], mono["hfr"]["value"], 100 * ratio))

    # The star drawn to clip at the camera's white level is saturated in the DNG.
    bright = max(drawn, key=lambda s: s["flux"])
    near = [s for s in frames["dng"][1]
            if abs(float(s["x"]) + 0.5 - bright["x"]) < 3 and
            abs(float(s["y"]) + 0.5 - bright["y"]) < 3]
    check([s["rejection"] for s in near] == ["saturated"],
          "%s: the star at the white level is saturated: %r" % (name, near))


def test(work):
    check_field(work, "sharp", 3.0, (0.03, 0.08))
    check_field(work, "wide", 9.0, (-0.02, 0.02))


run_test(test, "vfocus-mosaic-")
