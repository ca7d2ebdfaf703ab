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
import io
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
MEASURE, FIT = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*arguments, stdin=None):
    return subprocess.run(list(arguments), input=stdin, capture_output=True, text=True)


def main():
    work = tempfile.mkdtemp(prefix="vfocus-measure-test-")
    try:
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

        # The same frame fpack-compressed (Rice, lossless for integers) and as a colour cube.
        with fits.open(frames[7]) as hdus:
            data, header = hdus[0].data, hdus[0].header
            fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(data, header=header)]).writeto(
                os.path.join(work, "packed.fits.fz"))
            fits.PrimaryHDU(np.stack([data, data // 2, data // 3]), header=header).writeto(
                os.path.join(work, "cube.fits"))
        packed = run(MEASURE, os.path.join(work, "packed.fits.fz"))
        check(packed.stdout.split("\n")[1].rsplit(",", 1)[0] ==
              measured.stdout.split("\n")[8].rsplit(",", 1)[0],
              "a compressed frame measures as the plain one: %r" % packed.stdout)
        cube = run(MEASURE, os.path.join(work, "cube.fits"))
        check(cube.returncode == 0 and cube.stderr == "vfocus-measure: %s: holds 3 planes (a "
              "colour cube); the first is measured\n" % os.path.join(work, "cube.fits"),
              "a cube: %r" % cube.stderr)

        # A frame without stars is named and left out; the run goes on.
        blank_path = os.path.join(work, "blank.fits")
        noise = np.random.default_rng(3).normal(1000, 30, (300, 400)).astype(np.uint16)
        fits.PrimaryHDU(noise, header=fits.Header([("FOCUSPOS", 5)])).writeto(blank_path)
        gap = run(MEASURE, frames[6], blank_path, frames[8])
        check(gap.returncode == 0 and len(gap.stdout.splitlines()) == 3 and
              gap.stderr.startswith("vfocus-measure: %s: no star can be measured: " % blank_path)
              and gap.stderr.endswith("; left out\n"), "a frame without stars: %r" % gap.stderr)
        none = run(MEASURE, blank_path)
        check(none.returncode == 1 and none.stderr.endswith(
            "vfocus-measure: no frame has a star that can be measured\n"),
            "no frame with stars: %r" % none.stderr)

        # A frame without a position is an error naming it and how to give one.
        bare_path = os.path.join(work, "bare.fits")
        fits.PrimaryHDU(data).writeto(bare_path)
        bare = run(MEASURE, frames[0], bare_path)
        check(bare.returncode == 1 and bare.stdout == "" and bare.stderr ==
              "vfocus-measure: %s: no focuser position: the header has no FOCUSPOS or FOCPOS; "
              "give every frame's position with --positions P1,P2,...\n" % bare_path,
              "a frame without a position: %r" % bare.stderr)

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
    finally:
        shutil.rmtree(work)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
