#!/usr/bin/python3
"""Raw frames have no focuser position: vfocus-measure and vfocus-fit take it from the file
names with --position-from-name, warn of a header and a name that disagree, and refuse a
pattern they cannot use before measuring anything.

    frame_positions_program_test.py VFOCUS_MEASURE VFOCUS_FIT
"""

import csv
import io
import json
import os
import shutil
import subprocess
import sys

from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from mosaic_frames import write_field  # noqa: E402
from program_checks import check, run_test  # noqa: E402

MEASURE, FIT = sys.argv[1], sys.argv[2]
PATTERN = r"_(\d+)\.(dng|fits)$"


def run(*arguments):
    return subprocess.run(list(arguments), capture_output=True, text=True, timeout=60)


def test(work):
    # A run of DNGs through focus at 10000, named after their positions.
    frames = []
    for position in range(9700, 10400, 100):
        fwhm = 3.0 + abs(position - 10000) / 40
        paths, _ = write_field(work, "f%d" % position, 240, 180, fwhm)
        frames.append(os.path.join(work, "focus_%05d.dng" % position))
        shutil.move(paths["dng"], frames[-1])
    measured = run(MEASURE, "--position-from-name", PATTERN, *frames)
    rows = list(csv.DictReader(io.StringIO(measured.stdout)))
    check(measured.returncode == 0 and measured.stderr == "" and
          [row["position"] for row in rows] == [str(p) for p in range(9700, 10400, 100)],
          "vfocus-measure: the positions from the names: %r %r" % (
              [row["position"] for row in rows], measured.stderr))
    fitted = run(FIT, "--json", "--model", "hyperbola", "--position-from-name", PATTERN, *frames)
    check(fitted.returncode == 0 and abs(json.loads(fitted.stdout)["best_focus"] - 10000) < 10,
          "vfocus-fit on the frames: %r %r" % (fitted.stdout[:200], fitted.stderr))
    bare = run(FIT, *frames)
    check(bare.returncode == 1 and bare.stderr.startswith(
        "vfocus-fit: %s: no focuser position: the header has no FOCUSPOS or FOCPOS; give every "
        "frame's position with --positions P1,P2,... or take it from the file names with "
        "--position-from-name REGEX" % frames[0]), "vfocus-fit without positions: %r" %
        bare.stderr)
    given = run(FIT, "--json", "--positions", ",".join(str(p) for p in range(1, 8)), *frames)
    check(given.returncode == 0 and 3 < json.loads(given.stdout)["best_focus"] < 5,
          "vfocus-fit --positions: %r" % given.stdout[:200])

    # A header that says otherwise is kept, and named.
    with fits.open(os.path.join(work, "f9900-bayerpat.fits")) as hdus:
        hdus[0].header["FOCUSPOS"] = 9950
        named = os.path.join(work, "focus_09900.fits")
        hdus.writeto(named)
    disagreeing = run(MEASURE, "--position-from-name", PATTERN, named)
    check(disagreeing.returncode == 0 and disagreeing.stdout.splitlines()[1].startswith("9950,")
          and disagreeing.stderr == "vfocus-measure: %s: the header's position 9950 and the "
          "name's '09900' disagree; the header's is taken\n" % named,
          "a header and a name that disagree: %r %r" % (disagreeing.stdout, disagreeing.stderr))
    unmatched = run(MEASURE, "--position-from-name", r"pos(\d+)", frames[0])
    check(unmatched.returncode == 1 and unmatched.stderr == "vfocus-measure: %s: no focuser "
          "position: the header has no FOCUSPOS or FOCPOS, and the file name does not match "
          "--position-from-name's pattern 'pos(\\d+)'\n" % frames[0],
          "a name the pattern does not match: %r" % unmatched.stderr)

    # Usage errors, in both programs, before any frame is read.
    for arguments, message in [
        (["--position-from-name", "(\\d+", frames[0]],
         "--position-from-name's pattern '(\\d+' is not a regular expression it can use: "),
        (["--position-from-name", "\\d+", frames[0]],
         "--position-from-name's pattern '\\d+' has no group: put the position's digits in "
         "parentheses, as in '_(\\d+)\\.fits'\n"),
        (["--positions", "1", "--position-from-name", PATTERN, frames[0]],
         "--positions and --position-from-name cannot be given together: give the positions one "
         "way\n"),
    ]:
        for program, name in ((MEASURE, "vfocus-measure"), (FIT, "vfocus-fit")):
            refused = run(program, *arguments)
            check(refused.returncode == 2 and refused.stdout == "" and
                  refused.stderr.startswith("%s: %s" % (name, message)),
                  "%s %r: %r" % (name, arguments, refused.stderr))
    runfile = os.path.join(work, "run.csv")
    with open(runfile, "w") as f:
        f.write("1,3\n2,2\n3,3\n")
    refused = run(FIT, "--position-from-name", PATTERN, runfile)
    check(refused.returncode == 2 and refused.stderr.startswith(
        "vfocus-fit: --positions and --position-from-name give frames their positions; a run "
        "file has its own\n"), "a run file with --position-from-name: %r" % refused.stderr)


run_test(test, "vfocus-positions-")
