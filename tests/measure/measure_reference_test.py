#!/usr/bin/python3
"""vfocus-measure's stars against an independent measurement of the same pixels: astropy's
Moffat2D fitted by its Levenberg-Marquardt fitter for each star's centre and FWHM, and photutils'
circular-aperture photometry for its half-flux radius, on synthetic frames (make_frames.py) near
focus and moderately away from it, a busy field of compact stars, a frame of a camera stepping
in 16 ADU, and a colour camera's RGGB mosaic as FITS (BAYERPAT) and as a DNG (mosaic_frames.py),
which the reference measures on the means of the mosaic's 2 x 2 windows, as the program does.

    measure_reference_test.py VFOCUS_MEASURE

VFOCUS_REFERENCE_SEED=N draws other frames.

The reference, star by star, takes from the program only its centre and half-flux radius, as
the fit's start:
- FWHM: Moffat2D (with a free power index) on the sky, fitted to a square reaching 3 core
  widths from the star, each pixel taken at its centre; the sky is held at the median of an
  annulus about the star (as for the HFR below), not fitted; FWHM is Moffat2D.fwhm.
- HFR: about the Moffat centre, the sky is the median of an annulus from 4 to 4 FWHM + 8 px,
  the star's total flux the sky-subtracted sum in a circle of 4 FWHM (all but 0.3 % of a
  Moffat star's light of power index 3), and the half-flux radius the radius of the circle
  holding half of that, found by bisection on photutils' exact pixel-overlap sums.

Bounds:
- Frame medians within 1 %. Both measure the same pixels, so the photon noise is shared; what
  differs is the sky (each takes its own ring of pixels, and the two levels differ by enough to
  move a wide star's half-flux radius), the circle's size, sub-pixel sampling against exact
  overlap, and the fitted region, and over 50 or more stars little of that is left. 1 % keeps
  room for measuring rules that change for speed and still catches a width scaled by 1.02.
- Star by star, 90 % of the stars within 3 % for the HFR and 95 % within 1.5 % for the FWHM:
  the sky's difference above, and the frame's hot pixels and cosmic rays, one inside about a
  quarter of the widest stars' circles, counted by one measurement and not the other where they
  fall between the two circles' edges.
- Centres: the program's within 0.1 px of the Moffat centre in the median (the centroid leans
  up the sky's gradient on the widest stars) and within 0.5 px for 85 % of the stars (a hot
  pixel or cosmic ray inside a wide star pulls the program's centroid, and not the fit).
- The reference itself against the truth the frames were drawn from, so that the two cannot
  agree on a fault they share: within 4.5 % near focus (FWHM below 4 px), where integrating the
  profile over each pixel widens a star of 3 px by about 3 %, within 7.5 % below 3 px (one of
  2.24 px by 6 to 7 %), and within 2 % elsewhere; its centres within 0.05 px of the drawn ones
  in the median. The mosaic's windows blur its stars by a 2 x 2 box, so it has no drawn width to
hold the reference to; its drawn centres are those of the windows, half a pixel up and left.

The half-flux radius hardly depends on the centre it is taken about (to second order), so the
centres are held to bounds of their own.
A star no Moffat profile fits is named and left out of the comparison; these are the close
pair, merged into one, and now and then a star whose fit does not converge. No accepted star
lies farther than 4 px from a drawn one (the merged pair's centre is 2.4 px from each of its
stars): two hot pixels or cosmic rays a few pixels apart, measured as one object, have the
half-flux radius of a star, and one taken for a star fails here.
"""

import csv
import json
import math
import os
import subprocess
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.modeling import fitting
from astropy.modeling.functional_models import Const2D, Moffat2D
from photutils.aperture import ApertureStats, CircularAnnulus, CircularAperture
from scipy.optimize import brentq

HERE = os.path.dirname(os.path.abspath(__file__))
# The helpers all the program tests share are in the folder above; imported without leaving
# compiled files in the source tree.
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True
from program_checks import check, run_test  # noqa: E402
from mosaic_frames import write_field  # noqa: E402

MEASURE = sys.argv[1]
SEED = int(os.environ.get("VFOCUS_REFERENCE_SEED", "1"))

FRAME_MEDIANS = 0.01
# Per star: (bound, the share of the stars to be within it).
STAR_HFR = (0.03, 0.90)
STAR_FWHM = (0.015, 0.95)
CENTRE_MEDIAN = 0.1
CENTRE_MOST = (0.5, 0.85)
FITTED_MOST = 0.90
FALSE_STAR = 4.0
REFERENCE_CENTRE = 0.05
ADU_STEP = 16
MOSAIC_WIDTH, MOSAIC_HEIGHT, MOSAIC_FWHM = 720, 540, 3.0
# A Moffat star's half-flux radius over its core width, at power index 3, for the fit's start.
HFR_OVER_CORE = math.sqrt(math.sqrt(2) - 1)


def moffat_fit(data, x, y, hfr):
    """Centre and FWHM of Moffat2D fitted around (x, y) on the annulus's sky, or None when the
    fit does not converge to a star there."""
    core = hfr / HFR_OVER_CORE
    half = max(10, int(math.ceil(3 * core)))
    column, row = int(round(x)), int(round(y))
    if min(column, row) < half or column + half >= data.shape[1] or row + half >= data.shape[0]:
        return None
    cut = data[row - half:row + half + 1, column - half:column + half + 1]
    ys, xs = np.mgrid[row - half:row + half + 1, column - half:column + half + 1]
    outer = max(4 * 2 * core * math.sqrt(2 ** (1 / 3) - 1), 12)
    sky = ApertureStats(data, CircularAnnulus((x, y), outer, outer + 8)).median
    start = Moffat2D(cut.max() - sky, x, y, core, 3.0) + Const2D(sky, fixed={"amplitude": True})
    fitter = fitting.LevMarLSQFitter()
    with warnings.catch_warnings():
        # A fit that does not converge is told by its status below.
        warnings.simplefilter("ignore")
        fitted = fitter(start, xs, ys, cut, maxiter=200)
    star = fitted[0]
    if fitter.fit_info["ierr"] not in (1, 2, 3, 4) or not star.alpha.value > 1 or math.hypot(
            star.x_0.value - x, star.y_0.value - y) > 2:
        return None
    return star.x_0.value, star.y_0.value, star.fwhm


def half_flux_radius(data, x, y, fwhm):
    """photutils' half-flux radius about (x, y), with the sky from an annulus's median."""
    outer = max(4 * fwhm, 12)
    sky = ApertureStats(data, CircularAnnulus((x, y), outer, outer + 8)).median

    def flux(radius):
        total, _ = CircularAperture((x, y), radius).do_photometry(data)
        return total[0] - sky * math.pi * radius**2

    half = 0.5 * flux(outer)
    return brentq(lambda radius: flux(radius) - half, 0.3, outer, xtol=1e-4)


def deviation(measured, reference):
    return np.asarray(measured) / np.asarray(reference) - 1


def compare_stars(name, what, measured, reference, rule):
    bound, share = rule
    spread = np.abs(deviation(measured, reference))
    print("  %s per star: median |deviation| %.2f %%, largest %.1f %%; %d of %d within %.1f %%"
          % (what, 100 * np.median(spread), 100 * spread.max(), np.sum(spread < bound),
             len(spread), 100 * bound))
    check(np.mean(spread < bound) >= share, "%s: %s within %.1f %% of the reference for %.0f %% "
          "of the stars, not %.0f %%" % (name, what, 100 * bound, 100 * share,
                                          100 * np.mean(spread < bound)))


def compare_frame(name, what, measured, reference, truth, truth_bound):
    median = float(np.median(reference))
    against_reference = measured / median - 1
    print("  %s: vfocus-measure %.4f, reference %.4f (%+.2f %%)" % (
        what, measured, median, 100 * against_reference), end="")
    check(abs(against_reference) < FRAME_MEDIANS, "%s: %s %.4f against the reference's %.4f" % (
        name, what, measured, median))
    if truth is None:
        print()
        return
    against_truth = median / truth - 1
    print(", truth %.4f (reference %+.2f %%)" % (truth, 100 * against_truth))
    check(abs(against_truth) < truth_bound, "%s: the reference's %s %.4f against the truth %.4f"
          % (name, what, median, truth))


def main(work):
    # Four frames: FWHM 3.2 and 3.7 px near focus, 5.5 and 8.5 px away from it; and three of a
    # sharper run, FWHM 2.3 to 2.7 px, its stars fainter so that few of them clip.
    compare_run(os.path.join(work, "run"), ["--frames", "4", "--step", "100"])
    compare_run(os.path.join(work, "sharp"), ["--frames", "3", "--step", "30", "--seeing", "2.2",
                                              "--brightness", "0.3"])
    # Two frames near focus of a camera that clips at 20000, below its hot pixels, a third of
    # the stars clipped, and ten Sersic galaxies between the stars: no galaxy is taken for a
    # star (it would lie far from every drawn star), nor any star with a pixel at the clip.
    compare_run(os.path.join(work, "deep"), ["--frames", "2", "--step", "30", "--brightness",
                                             "0.4", "--galaxies", "10", "--clip", "20000",
                                             "--spacing", "65"])
    # A busy field of compact stars (FWHM 2.5 px, 30 px apart, 140 of them measured), fainter so
    # that few clip. Closer, the reference's own annulus takes in the neighbours' light.
    compare_run(os.path.join(work, "busy"), ["--frames", "1", "--seeing", "2.2", "--spacing",
                                             "30", "--brightness", "0.2", "--size", "480x360"])
    compare_quantised(os.path.join(work, "quantised"))
    compare_mosaics(os.path.join(work, "mosaic"))


def compare_run(work, drawing):
    subprocess.run([sys.executable, os.path.join(HERE, "make_frames.py"), work, *drawing,
                    "--seed", str(SEED)], check=True)
    with open(os.path.join(work, "truth.json")) as f:
        truth = json.load(f)
    frames = [os.path.join(work, frame["file"]) for frame in truth["frames"]]
    stars_file = os.path.join(work, "stars.csv")
    measured = subprocess.run([MEASURE, "--json", "--stars", stars_file, *frames],
                              capture_output=True, text=True)
    check(measured.returncode == 0, "vfocus-measure: %r" % measured.stderr)
    report = {frame["file"]: frame for frame in json.loads(measured.stdout)["frames"]}
    with open(stars_file) as f:
        stars = [star for star in csv.DictReader(f)
                 if star["rejection"] == "accepted" and star["ring"] == "no"]
    drawn = np.array([(star["x"], star["y"]) for star in truth["stars"]])
    if truth.get("clip"):
        clipped = [star for star in stars
                   if float(star["peak"]) + float(star["sky"]) >= truth["clip"] - 0.5]
        check(not clipped, "stars with a pixel at the clip %g accepted: %s" % (
            truth["clip"], ", ".join("%s,%s" % (star["x"], star["y"]) for star in clipped)))

    for path, frame in zip(frames, truth["frames"]):
        print("%s/%s, FWHM %.2f px:" % (os.path.basename(work), frame["file"], frame["fwhm"]))
        truth_bound = 0.075 if frame["fwhm"] < 3 else 0.045 if frame["fwhm"] < 4 else 0.02
        compare_stars_of_frame(frame["file"], fits.getdata(path).astype(float),
                               [s for s in stars if s["file"] == path], report[path], drawn,
                               (frame["hfr"], frame["fwhm"], truth_bound))


def measure_frame(path, stars_file):
    """vfocus-measure's report of one frame and its accepted stars that are not rings."""
    measured = subprocess.run([MEASURE, "--json", "--positions", "1", "--stars", stars_file, path],
                              capture_output=True, text=True)
    check(measured.returncode == 0, "vfocus-measure: %r" % (measured.stdout + measured.stderr))
    with open(stars_file) as f:
        stars = [star for star in csv.DictReader(f)
                 if star["rejection"] == "accepted" and star["ring"] == "no"]
    return json.loads(measured.stdout)["frames"][0], stars


def compare_stars_of_frame(name, data, stars, report, drawn, truth=None):
    """The program's stars of one frame (its pixels `data` as the program measures them)
    against the reference's; `truth` is (HFR, FWHM, bound) of the stars drawn, when known."""
    rows = []
    far = []
    for star in stars:
        x, y, hfr = float(star["x"]), float(star["y"]), float(star["hfr"])
        fit = moffat_fit(data, x, y, hfr)
        nearest = np.hypot(*(drawn - (x, y)).T).min()
        if nearest > FALSE_STAR:
            far.append((x, y))
        if fit is None:
            print("  no Moffat profile fits the star at %.1f,%.1f (%.1f px from a drawn "
                  "star)" % (x, y, nearest))
            rows.append(None)
            continue
        fx, fy, fwhm = fit
        rows.append({"hfr": hfr, "fwhm": float(star["fwhm"] or "nan"),
                     "centre": math.hypot(fx - x, fy - y),
                     "drawn": np.hypot(*(drawn - (fx, fy)).T).min(),
                     "reference_fwhm": fwhm,
                     "reference_hfr": half_flux_radius(data, fx, fy, fwhm)})
    check(not far, "%s: accepted stars farther than %.0f px from any drawn star: %s" % (
        name, FALSE_STAR, ", ".join("%.1f,%.1f" % place for place in far)))
    fitted = [row for row in rows if row]
    check(len(fitted) >= 40 and len(fitted) >= FITTED_MOST * len(rows),
          "%s: a Moffat profile fits %d of %d stars" % (name, len(fitted), len(rows)))
    if not fitted:
        return
    columns = {key: np.array([row[key] for row in fitted]) for key in fitted[0]}
    truth_hfr, truth_fwhm, truth_bound = truth or (None, None, None)

    compare_frame(name, "HFR", report["hfr"]["value"], columns["reference_hfr"], truth_hfr,
                  truth_bound)
    compare_stars(name, "HFR", columns["hfr"], columns["reference_hfr"], STAR_HFR)
    with_fwhm = ~np.isnan(columns["fwhm"])
    check(with_fwhm.sum() >= 40, "%s: %d stars with a FWHM" % (name, with_fwhm.sum()))
    compare_frame(name, "FWHM", report["fwhm"]["value"], columns["reference_fwhm"][with_fwhm],
                  truth_fwhm, truth_bound)
    compare_stars(name, "FWHM", columns["fwhm"][with_fwhm],
                  columns["reference_fwhm"][with_fwhm], STAR_FWHM)

    centre = columns["centre"]
    near, share = CENTRE_MOST
    print("  centre off the Moffat centre: median %.3f px, largest %.2f px; %d of %d within "
          "%.2f px; the Moffat centre off the drawn one: median %.3f px" % (
              np.median(centre), centre.max(), np.sum(centre < near), len(centre), near,
              np.median(columns["drawn"])))
    check(np.median(centre) < CENTRE_MEDIAN and np.mean(centre < near) >= share,
          "%s: centres off the Moffat centres by %.3f px in the median, within %.2f px "
          "for %.0f %% of the stars" % (name, np.median(centre), near,
                                       100 * np.mean(centre < near)))
    check(np.median(columns["drawn"]) < REFERENCE_CENTRE,
          "%s: the Moffat centres off the drawn ones by %.3f px in the median" % (
              name, np.median(columns["drawn"])))


def compare_quantised(work):
    """A frame near focus of a camera stepping in 16 ADU, measured as the program reads it."""
    subprocess.run([sys.executable, os.path.join(HERE, "make_frames.py"), work, "--frames", "1",
                    "--step", "30", "--seed", str(SEED)], check=True)
    with open(os.path.join(work, "truth.json")) as f:
        truth = json.load(f)
    frame = truth["frames"][0]
    path = os.path.join(work, frame["file"])
    with fits.open(path, mode="update") as hdus:
        hdus[0].data = (np.round(hdus[0].data / ADU_STEP) * ADU_STEP).astype(np.uint16)
    report, stars = measure_frame(path, os.path.join(work, "stars.csv"))
    print("%s in steps of %d ADU, FWHM %.2f px:" % (frame["file"], ADU_STEP, frame["fwhm"]))
    compare_stars_of_frame("quantised", fits.getdata(path).astype(float), stars, report,
                           np.array([(s["x"], s["y"]) for s in truth["stars"]]),
                           (frame["hfr"], frame["fwhm"], 0.045))


def compare_mosaics(work):
    """A colour camera's RGGB mosaic, as FITS (BAYERPAT) and as a DNG: the reference measures
    the same stars on the mosaic's 2 x 2 windows' means, the luminance the program measures,
    whose pixel (x, y) is the window from sensor pixel (x, y) on."""
    os.makedirs(work)
    paths, drawn = write_field(work, "field", MOSAIC_WIDTH, MOSAIC_HEIGHT, MOSAIC_FWHM,
                               seed=SEED + 2)
    mosaic = fits.getdata(paths["bayerpat"]).astype(float)
    windows = (mosaic[:-1, :-1] + mosaic[1:, :-1] + mosaic[:-1, 1:] + mosaic[1:, 1:]) / 4
    drawn = np.array([(s["x"] - 0.5, s["y"] - 0.5) for s in drawn])
    for kind in ("bayerpat", "dng"):
        report, stars = measure_frame(paths[kind], os.path.join(work, kind + ".csv"))
        print("the %s mosaic, FWHM %.2f px before its windows:" % (kind, MOSAIC_FWHM))
        compare_stars_of_frame(kind + " mosaic", windows, stars, report, drawn)


if __name__ == "__main__":
    run_test(main, "vfocus-measure-reference-")
