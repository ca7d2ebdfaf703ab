#!/usr/bin/python3
"""vfocus-measure as a whole program on a synthetic focus run (make_frames.py): widths against
the truth the frames were drawn from, best focus through vfocus-fit, and the run's edge cases.

    measure_program_test.py VFOCUS_MEASURE VFOCUS_FIT

Bounds: the truth is the continuous profile, while the sensor integrates it over each pixel,
which widens a star of 3 pixels FWHM by about 3 %; so the half-flux radius and the FWHM are to
be within 4.5 % of the truth near focus (FWHM below 4 px) and within 2 % elsewhere, rings
included. Best focus is to be within a tenth of a focuser step of the true one.
"""

import csv
import glob
import io
import json
import math
import os
import pty
import re
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
# The helpers all the program tests share are in the folder above; imported without leaving
# compiled files in the source tree.
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from dng_file import write_bayer_dng  # noqa: E402
from program_checks import check, run_test  # noqa: E402

MEASURE, FIT = sys.argv[1], sys.argv[2]


def run(*arguments, stdin=None):
    return subprocess.run(list(arguments), input=stdin, capture_output=True, text=True)


MEASURED_RGB, REJECTED_RGB = (0x2C, 0xA0, 0x2C), (0xD6, 0x27, 0x28)


def read_png(path):
    """The picture's pixels as a height x width x 3 array, read by ImageMagick."""
    ppm = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"],
                         capture_output=True, check=True).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    width, height = int(header[1]), int(header[2])
    return np.frombuffer(ppm[header.end():], np.uint8).reshape(height, width, 3).astype(int)


def near(pixels, rgb):
    return np.abs(pixels - np.array(rgb)).max(axis=-1) < 40


def check_picture(picture, stars, step, name, band):
    """Each star's circle in its colour where the star is, below the caption's band of `band`
    rows, a rejected star's letter beside it, and no colour anywhere else: none in the band."""
    height, width, _ = picture.shape
    coloured = (picture.max(axis=-1) - picture.min(axis=-1)) > 30
    explained = np.zeros_like(coloured)
    rows, columns = np.mgrid[0:height, 0:width]
    for star in stars:
        x, y = (float(star["x"]) + 0.5) / step, (float(star["y"]) + 0.5) / step + band
        radius = max(4.0, float(star["radius"]) / step)
        accepted = star["rejection"] == "accepted"
        angles = np.linspace(0, 2 * np.pi, 24, endpoint=False)
        px = np.rint(x + radius * np.cos(angles)).astype(int)
        py = np.rint(y + radius * np.sin(angles)).astype(int)
        inside = (px >= 1) & (px < width - 1) & (py >= band + 1) & (py < height - 1)
        colour = near(picture, MEASURED_RGB if accepted else REJECTED_RGB)
        # Within a pixel of each point of the circle, since it is drawn smooth.
        on_circle = np.mean([colour[y0 - 1:y0 + 2, x0 - 1:x0 + 2].any()
                             for x0, y0 in zip(px[inside], py[inside])])
        # A measured star's circle may lie under a rejected one's.
        check(on_circle > (0.9 if not accepted else 0.6),
              "%s: the star at %s,%s (%s) circled in its colour: %.2f of the circle" % (
                  name, star["x"], star["y"], star["rejection"], on_circle))
        # Within its letter's reach of the star, in a box about it.
        reach = radius + 25
        box = (slice(max(0, int(y - reach)), int(y + reach) + 1),
               slice(max(0, int(x - reach)), int(x + reach) + 1))
        distance = np.hypot(rows[box] - y, columns[box] - x)
        if not accepted:
            beside = (distance > radius + 2) & (distance < radius + 20)
            check(colour[box][beside].sum() >= 5, "%s: the %s star at %s,%s has its letter" % (
                name, star["rejection"], star["x"], star["y"]))
        explained[box] |= distance < reach
    explained[:band] = False
    stray = coloured & ~explained
    check(not stray.any(), "%s: colour away from every star at %r" % (
        name, list(zip(*np.nonzero(stray)))[:5]))


def check_annotate(work, frames):
    """--annotate DIR: one picture a frame read, scaled down, the stars circled where --stars
    puts them; and the folder's errors."""
    # A frame of 2400 x 1800 pixels, drawn at half its size, its stars three times as large.
    with fits.open(frames[7]) as hdus:
        large = np.kron(hdus[0].data, np.ones((3, 3), dtype=hdus[0].data.dtype))
        fits.PrimaryHDU(large, header=hdus[0].header).writeto(os.path.join(work, "large.fits"))
    os.makedirs(os.path.join(work, "other"))
    shutil.copy(frames[6], os.path.join(work, "other", os.path.basename(frames[7])))
    given = [os.path.join(work, "large.fits"), frames[7],
             os.path.join(work, "other", os.path.basename(frames[7])),
             os.path.join(work, "blank.fits")]
    folder = os.path.join(work, "pictures", "run")
    stars_file = os.path.join(work, "annotated-stars.csv")
    annotated = run(MEASURE, "--annotate", folder, "--stars", stars_file, *given)
    stem = os.path.splitext(os.path.basename(frames[7]))[0]
    check(annotated.returncode == 0 and
          annotated.stderr.startswith("vfocus-measure: %s: its picture is %s, as %s is an "
                                      "earlier frame's\n" % (
                                          given[2], os.path.join(folder, stem + "-2.png"),
                                          os.path.join(folder, stem + ".png"))),
          "a second frame of the same name gets a name of its own, and says so: %r" %
          annotated.stderr)
    check(sorted(os.listdir(folder)) == sorted(["large.png", stem + ".png", stem + "-2.png",
                                                "blank.png"]),
          "one picture a frame, the folder made, the one without stars too: %r" %
          os.listdir(folder))
    # --json names each frame's picture as written, the second of the same name's too.
    report = json.loads(run(MEASURE, "--json", "--annotate", folder, *given).stdout)
    check([frame.get("picture") for frame in report["frames"]] ==
          [os.path.join(folder, name) for name in ["large.png", stem + ".png", stem + "-2.png",
                                                   "blank.png"]],
          "--json names the pictures: %r" % [frame.get("picture") for frame in report["frames"]])
    with open(stars_file) as f:
        stars = list(csv.DictReader(f))
    for frame, picture, size, step in [(given[0], "large.png", (1200, 900), 2),
                                       (given[1], stem + ".png", (800, 600), 1)]:
        pixels = read_png(os.path.join(folder, picture))
        band = pixels.shape[0] - size[1]
        check(pixels.shape[1] == size[0] and 10 < band < 60,
              "%s is %r pixels below a caption's band: %r" % (picture, size,
                                                              pixels.shape[1::-1]))
        check((pixels[:band].min(axis=-1) > 200).sum() > 100,
              "%s: the caption written in its band" % picture)
        own = [star for star in stars if star["file"] == frame]
        check({"accepted", "saturated"} <= {star["rejection"] for star in own},
              "%s has stars measured and rejected" % picture)
        check_picture(pixels, own, step, picture, band)
    # The sky dark and the stars bright: the frame stretched as vfocus-run shows it.
    pixels = read_png(os.path.join(folder, stem + ".png"))
    check(np.median(pixels[30:, :, 1]) < 100, "a dark sky: %r" % np.median(pixels[30:, :, 1]))

    # A frame that cannot be read gets no picture; nor do those after it.
    truncated = os.path.join(work, "truncated.fits")
    with open(frames[0], "rb") as f:
        data = f.read()
    with open(truncated, "wb") as f:
        f.write(data[:len(data) // 2])
    again = os.path.join(work, "again")
    stopped = run(MEASURE, "--annotate", again, frames[0], truncated)
    check(stopped.returncode == 1 and "truncated.png" not in os.listdir(again),
          "no picture of a frame that cannot be read: %r" % os.listdir(again))

    # A folder that cannot be made, or is a file, or cannot be written into.
    for place, message in [
            (os.path.join(stars_file, "pictures"),
             "cannot make the directory '%s' for the pictures: Not a directory" %
             os.path.join(stars_file, "pictures")),
            (stars_file, "cannot write the pictures into '%s': it is not a directory" %
             stars_file)]:
        refused = run(MEASURE, "--annotate", place, frames[7])
        check(refused.returncode == 1 and refused.stdout == "" and
              refused.stderr == "vfocus-measure: %s\n" % message,
              "--annotate %s: %r" % (place, refused.stderr))
    # Even root cannot make a file in /proc/self; a user cannot in a folder without write
    # permission either. The run is printed, and the status says a file is missing.
    locked = "/proc/self"
    if os.geteuid() != 0:
        locked = os.path.join(work, "locked")
        os.mkdir(locked, 0o555)
    unwritable = run(MEASURE, "--annotate", locked, frames[7])
    check(unwritable.returncode == 1 and
          unwritable.stdout.startswith("position,width,error,stars,temperature,file\n") and
          unwritable.stderr.startswith("vfocus-measure: cannot write the picture '%s': " %
                                       os.path.join(locked, stem + ".png")),
          "--annotate into a folder that cannot be written: %r" % unwritable.stderr)
    unwritten = run(MEASURE, "--json", "--annotate", locked, frames[7])
    check(unwritten.returncode == 1 and
          "picture" not in json.loads(unwritten.stdout)["frames"][0],
          "--json names no picture that was not written: %r" % unwritten.stdout)


def check_sharp_run(work):
    """A run whose best frames have a FWHM of 2.2 to 3 px: every frame with a half-flux radius
    has a FWHM, or is named for its rings, and the two widths put best focus within their
    sigmas of each other."""
    subprocess.run([sys.executable, os.path.join(HERE, "make_frames.py"), work, "--seeing", "2.2",
                    "--step", "50", "--seed", "4"], check=True)
    frames = sorted(glob.glob(os.path.join(work, "frame_*.fits")))
    fits_of = {}
    for kind in ("hfr", "fwhm"):
        measured = run(MEASURE, "--width", kind, *frames)
        fits_of[kind] = json.loads(run(FIT, "--model", "hyperbola", "--json",
                                       stdin=measured.stdout).stdout)
    report = json.loads(run(MEASURE, "--json", *frames).stdout)["frames"]
    for frame in report:
        if frame["hfr"]:
            check(frame["fwhm"] is not None or "%s: no FWHM can be measured: none of its" %
                  frame["file"] in measured.stderr,
                  "%s: a frame with an HFR has a FWHM, or is named: %r" % (frame["file"], frame))
    hfr_best, fwhm_best = fits_of["hfr"]["best_focus"], fits_of["fwhm"]["best_focus"]
    sigma = math.hypot(fits_of["hfr"]["sigma"], fits_of["fwhm"]["sigma"])
    check(abs(hfr_best - fwhm_best) < 2 * sigma,
          "best focus by the FWHM %.2f against %.2f by the HFR (sigma %.2f)" % (
              fwhm_best, hfr_best, sigma))


def main(work):
    subprocess.run([sys.executable, os.path.join(HERE, "make_frames.py"), work], check=True)
    with open(os.path.join(work, "truth.json")) as f:
        truth = json.load(f)
    frames = [os.path.join(work, frame["file"]) for frame in truth["frames"]]
    step = truth["step"]

    measured = run(MEASURE, *frames)
    check(measured.returncode == 0 and measured.stderr == "",
          "a clean run measures without a message: %r" % measured.stderr)
    rows = list(csv.DictReader(io.StringIO(measured.stdout)))
    check(measured.stdout.startswith("position,width,error,stars,temperature,file\n"),
          "the CSV header")
    check([row["file"] for row in rows] == frames, "one line a frame, in the order given")
    for row, frame in zip(rows, truth["frames"]):
        bound = 0.045 if frame["fwhm"] < 4 else 0.02
        error = float(row["width"]) / frame["hfr"] - 1
        check(abs(error) < bound, "%s: HFR %s against %.3f (%+.1f %%)" % (
            frame["file"], row["width"], frame["hfr"], 100 * error))
        check(float(row["position"]) == frame["position"], "position from FOCUSPOS")
        check(int(row["stars"]) >= 40, "%s: %s stars accepted" % (frame["file"], row["stars"]))
        check(0 < float(row["error"]) < 0.02 * float(row["width"]),
              "%s: the width's error %s" % (frame["file"], row["error"]))

    fwhm = run(MEASURE, "--width", "fwhm", *frames)
    fwhm_rows = {row["file"]: row for row in csv.DictReader(io.StringIO(fwhm.stdout))}
    for path, frame in zip(frames, truth["frames"]):
        if frame["ring"]:
            check(path not in fwhm_rows and
                  path + ": no FWHM can be measured: none of its" in fwhm.stderr,
                  "%s: a frame of rings has no FWHM and is named" % frame["file"])
            continue
        bound = 0.045 if frame["fwhm"] < 4 else 0.02
        error = float(fwhm_rows[path]["width"]) / frame["fwhm"] - 1
        check(abs(error) < bound, "%s: FWHM %s against %.3f (%+.1f %%)" % (
            frame["file"], fwhm_rows[path]["width"], frame["fwhm"], 100 * error))

    # Best focus through vfocus-fit, from the CSV and from the frames themselves.
    fitted = run(FIT, "--model", "hyperbola", "--json", stdin=measured.stdout)
    best = json.loads(fitted.stdout)["best_focus"]
    check(abs(best - truth["best_focus"]) < 0.1 * step,
          "best focus from the CSV %.2f against %.2f" % (best, truth["best_focus"]))
    direct = run(FIT, "--model", "hyperbola", "--json", *frames)
    check(direct.returncode == 0, "vfocus-fit FRAME...: %r" % direct.stderr)
    if direct.returncode == 0:
        # The same up to the CSV's rounding of the widths to 1e-4 pixels.
        direct_best = json.loads(direct.stdout)["best_focus"]
        check(abs(direct_best - best) < 0.01, "vfocus-fit FRAME... fits what vfocus-measure "
              "| vfocus-fit fits: %r against %r" % (direct_best, best))

    # Every figure in the JSON, the CSV's among them.
    report = json.loads(run(MEASURE, "--json", *frames[:3]).stdout)
    first = report["frames"][0]
    check(report["width"] == "hfr" and first["hfr"]["value"] == first["width"],
          "the JSON's width is the HFR")
    check(abs(first["width"] - float(rows[0]["width"])) < 1e-4, "JSON and CSV agree")
    check(first["exposure"] == 2.0 and first["filter"] == "L" and
          first["time"] == "2024-03-01T21:00:00" and first["temperature"] == 12.5,
          "exposure, filter, time and temperature from the header: %r" % first)
    check(abs(first["background"] - 1200) < 30 and 30 < first["background_rms"] < 45,
          "the sky's level and noise: %r %r" % (first["background"], first["background_rms"]))
    # 16-bit frames clip at the top of their range, 65535, where saturated stars pile up when
    # they are sharp enough; --saturation is the user's level.
    check(first["saturation"]["level"] == 65535 and
          first["saturation"]["source"] in ("data", "range"),
          "the saturation level and its source: %r" % first["saturation"])
    given_level = json.loads(run(MEASURE, "--json", "--saturation", "5e4", frames[0]).stdout)
    check(given_level["frames"][0]["saturation"] == {"level": 50000, "source": "option"},
          "--saturation: %r" % given_level["frames"][0]["saturation"])

    # --positions stands in for the headers.
    given = run(MEASURE, "--positions", "1,2.5,-3", *frames[:3])
    check([row["position"] for row in csv.DictReader(io.StringIO(given.stdout))] ==
          ["1", "2.5", "-3"], "--positions: %r" % given.stdout)
    wrong = run(MEASURE, "--positions", "1,2", *frames[:3])
    check(wrong.returncode == 2 and wrong.stderr.startswith(
        "vfocus-measure: --positions gives 2 positions for 3 frames; give one a frame\n"),
        "--positions of the wrong length: %r" % wrong.stderr)

    # The command line, read as every companion reads it: a usage error names the fault
    # before the synopsis and measures nothing.
    for arguments, message in [
        ([], "no frames: give the FITS or raw files of the focus run"),
        (["--json", "--json", frames[0]], "option '--json' given twice"),
        (["--width", "hfr", "--width=fwhm", frames[0]], "option '--width' given twice"),
        ([frames[0], "--width"], "option '--width' requires an argument"),
        (["--width", "px", frames[0]], "unknown width 'px': choose hfr or fwhm"),
        (["--json=yes", frames[0]], "option '--json' doesn't allow an argument"),
        (["--plot", "v.svg", frames[0]], "unknown option '--plot'"),
        (["--positions", "1,x", frames[0]],
         "--positions takes numbers separated by commas, not '1,x'"),
        (["--saturation", "6e4x", frames[0]], "--saturation takes a number of ADU, not '6e4x'"),
        (["--saturation=nan", frames[0]], "--saturation takes a number of ADU, not 'nan'"),
    ]:
        refused = run(MEASURE, *arguments)
        check(refused.returncode == 2 and refused.stdout == "" and
              refused.stderr.startswith("vfocus-measure: %s\nUsage: vfocus-measure " % message)
              and refused.stderr.endswith("Try 'vfocus-measure --help' for more information.\n"),
              "usage error %r: %r" % (arguments, refused.stderr))
    measurable = next(path for path in frames if path in fwhm_rows)
    check(run(MEASURE, "--width=fwhm", measurable).stdout ==
          run(MEASURE, "--width", "fwhm", measurable).stdout, "--width=fwhm")
    after_end = run(MEASURE, "--", "--json")
    check(after_end.returncode == 1 and
          after_end.stderr.startswith("vfocus-measure: --json: cannot open the file: "),
          "after --, an argument is a frame: %r" % after_end.stderr)

    # --stars: every detection with its reason; those the frames were drawn with among them.
    stars_file = os.path.join(work, "stars.csv")
    run(MEASURE, "--stars", stars_file, frames[7])
    with open(stars_file) as f:
        stars = list(csv.DictReader(f))
    # Figures summed from single-precision pixels print with their own digits.
    for field in ("flux", "peak", "sky"):
        digits = max(len(re.sub(r"[^0-9]", "", star[field]).lstrip("0")) for star in stars)
        check(digits <= 9, "--stars prints %s with its own digits, not %d" % (field, digits))
    reasons = {star["rejection"] for star in stars}
    check({"accepted", "saturated", "at the edge", "too small"} <= reasons,
          "--stars names the reasons: %r" % reasons)
    for kind in ("saturated", "edge", "pair"):
        for drawn in (s for s in truth["stars"] if s["kind"] == kind):
            near = [s for s in stars if abs(float(s["x"]) - drawn["x"]) < 4 and
                    abs(float(s["y"]) - drawn["y"]) < 4]
            expected = {"saturated": "saturated", "edge": "at the edge",
                        "pair": "blended"}[kind]
            check(near and all(s["rejection"] == expected for s in near),
                  "a %s star at %.0f,%.0f: %r" % (kind, drawn["x"], drawn["y"], near))

    # The same frame tile-compressed by each lossless method for integers (HCOMPRESS at scale
    # 0), and as a colour cube.
    packed_kinds = {"RICE_1": {}, "GZIP_1": {}, "GZIP_2": {}, "HCOMPRESS_1": {"hcomp_scale": 0}}
    with fits.open(frames[7]) as hdus:
        data, header = hdus[0].data, hdus[0].header
        for kind, options in packed_kinds.items():
            fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(
                data, header=header, compression_type=kind, **options)]).writeto(
                os.path.join(work, "packed-%s.fits.fz" % kind))
        fits.PrimaryHDU(np.stack([data, data // 2, data // 3]), header=header).writeto(
            os.path.join(work, "cube.fits"))
    for kind in packed_kinds:
        packed = run(MEASURE, os.path.join(work, "packed-%s.fits.fz" % kind))
        check(packed.stdout.split("\n")[1].rsplit(",", 1)[0] ==
              measured.stdout.split("\n")[8].rsplit(",", 1)[0],
              "a frame compressed by %s measures as the plain one: %r" % (kind, packed.stdout))
    cube = run(MEASURE, os.path.join(work, "cube.fits"))
    check(cube.returncode == 0 and cube.stderr == "vfocus-measure: %s: holds 3 planes (a "
          "colour cube); the first is measured\n" % os.path.join(work, "cube.fits"),
          "a cube: %r" % cube.stderr)

    # A raw file cut short: what LibRaw finds is in the program's message, not printed by
    # LibRaw itself without the program's name.
    raw_path = os.path.join(work, "cut.dng")
    write_bayer_dng(raw_path, np.random.default_rng(5).normal(600, 8, (120, 160)).clip(0))
    with open(raw_path, "r+b") as f:
        f.truncate(os.path.getsize(raw_path) // 2)
    cut = run(MEASURE, raw_path)
    check(cut.returncode == 1 and cut.stderr == "vfocus-measure: %s: cannot unpack the raw data: "
          "Input/output error (LibRaw: the file ends before its raw data do)\n" % raw_path,
          "a raw file cut short: %r" % cut.stderr)
    cut_json = run(MEASURE, "--json", raw_path)
    check(cut_json.returncode == 1 and cut_json.stderr == "" and json.loads(cut_json.stdout) ==
          {"error": {"message": cut.stderr[len("vfocus-measure: "):-1]}},
          "with --json, a frame that cannot be read gives the error object: %r" % cut_json.stdout)

    # A frame without stars is named and left out; the run goes on.
    blank_path = os.path.join(work, "blank.fits")
    noise = np.random.default_rng(3).normal(1000, 30, (300, 400)).astype(np.uint16)
    fits.PrimaryHDU(noise, header=fits.Header([("FOCUSPOS", 5)])).writeto(blank_path)
    gap = run(MEASURE, frames[6], blank_path, frames[8])
    check(gap.returncode == 0 and len(gap.stdout.splitlines()) == 3 and
          gap.stderr.startswith("vfocus-measure: %s: no star can be measured: " % blank_path)
          and gap.stderr.endswith("; left out\n"), "a frame without stars: %r" % gap.stderr)
    none = run(MEASURE, blank_path)
    check(none.returncode == 1 and none.stdout == "" and none.stderr.endswith(
        "vfocus-measure: no frame has a star that can be measured\n"),
        "no frame with stars: its error alone, no CSV header: %r %r" % (none.stdout, none.stderr))

    # A frame without a position is an error naming it and how to give one.
    bare_path = os.path.join(work, "bare.fits")
    fits.PrimaryHDU(data).writeto(bare_path)
    bare = run(MEASURE, frames[0], bare_path)
    check(bare.returncode == 1 and bare.stdout == "" and bare.stderr ==
          "vfocus-measure: %s: no focuser position: the header has no FOCUSPOS or FOCPOS; "
          "give every frame's position with --positions P1,P2,... or take it from the file "
          "names with --position-from-name REGEX\n" % bare_path,
          "a frame without a position: %r" % bare.stderr)

    check_annotate(work, frames)
    check_sharp_run(os.path.join(work, "sharp"))

    # On a terminal a progress line, erased at the end; none elsewhere (as above).
    pid, fd = pty.fork()
    if pid == 0:
        os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
        os.execv(MEASURE, [MEASURE, *frames[:3]])
    shown = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.waitpid(pid, 0)
    check(b"Measured 3 of 3 frames: " in shown and shown.endswith(b"\r\x1b[K"),
          "the progress line on a terminal: %r" % shown[-200:])


if __name__ == "__main__":
    run_test(main, "vfocus-measure-test-")
