#!/usr/bin/python3
"""The files the programs' options write (--plot, --stars, --annotate's pictures): never over
one of the program's inputs, however its path is spelled, nor over a frame or a run file, each
refused as a usage error that leaves every file as it was; and written whole or not at all, the
old file kept when the disk fills.

    output_files_test.py VFOCUS_CALC VFOCUS_FIT VFOCUS_MEASURE VFOCUS_NIGHT FIXTURES
"""

import os
import resource
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
from program_checks import check, run_test  # noqa: E402

CALC, FIT, MEASURE, NIGHT, FIXTURES = sys.argv[1:6]
PROGRAMS = {"vfocus-calc": CALC, "vfocus-fit": FIT, "vfocus-measure": MEASURE,
            "vfocus-night": NIGHT}
READINGS = ["1000", "5", "1100", "4", "1400", "3"]
FRAMES = ["frames/frame_00.fits", "frames/frame_01.fits", "frames/frame_02.fits"]
STARS_HEADER = "file,x,y,hfr,fwhm,beta,flux,peak,ellipticity,ring,radius,sky,rejection\n"
# The drawing needs no display, whatever the desktop's settings say.
ENVIRONMENT = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY")}


def run(work, program, arguments, stdin=None, limit=None):
    """The program run in `work`; `limit` caps the size of the files it writes (EFBIG past it,
    as SIGXFSZ is ignored)."""
    def capped():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    with open(os.path.join(work, stdin) if stdin else os.devnull, "rb") as given:
        return subprocess.run([PROGRAMS[program], *arguments], cwd=work, stdin=given,
                              capture_output=True, env=ENVIRONMENT,
                              preexec_fn=capped if limit else None)


def snapshot(folder):
    """Every file under `folder`: a link's target, a file's bytes and permissions."""
    files = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            if os.path.islink(path):
                files[path] = ("link", os.readlink(path))
            else:
                with open(path, "rb") as f:
                    files[path] = ("file", f.read(), os.stat(path).st_mode)
    return files


def make_fixtures(work):
    """Three frames and their run, and files that are one of them by another name."""
    subprocess.run([sys.executable, os.path.join(HERE, "measure", "make_frames.py"),
                    os.path.join(work, "frames"), "--frames", "3", "--size", "400x300"],
                   check=True, capture_output=True)
    os.remove(os.path.join(work, "frames", "truth.json"))
    measured = run(work, "vfocus-measure", FRAMES)
    with open(os.path.join(work, "run.csv"), "wb") as f:
        f.write(measured.stdout)
    os.mkdir(os.path.join(work, "pictures"))
    # A frame and a run that do not end as theirs do, and a frame where a picture would go.
    for copy, original in [("frame.png", FRAMES[0]), ("other.fits", FRAMES[1]),
                           ("pictures/frame_02.png", FRAMES[2]), ("run.png", "run.csv")]:
        shutil.copy(os.path.join(work, original), os.path.join(work, copy))
    shutil.copy(os.path.join(FIXTURES, "night-focus.log"), os.path.join(work, "night.log"))
    for link, target in [("frame-link.csv", FRAMES[0]), ("frame-link.png", FRAMES[0]),
                         ("run-link.svg", "run.csv"), ("night-link.png", "night.log")]:
        os.symlink(target, os.path.join(work, link))


# What each program is told and what it is to say: a usage error's message, or None for a file
# that is written.
REFUSED = "one of the %s given: it would be written over"
STARS_INSTEAD = "give a file to write the stars to"
PLOT_INSTEAD = "give a file to draw the plot into"
CASES = [
    # The shell's expansion of *.fits makes the first frame the option's value.
    ("stars-first-of-the-frames", "vfocus-measure", ["--stars", *FRAMES],
     "--stars 'frames/frame_00.fits' is a frame: " + STARS_INSTEAD),
    ("stars-a-frame-given", "vfocus-measure", ["--stars", FRAMES[1], *FRAMES],
     "--stars 'frames/frame_01.fits' is " + REFUSED % "frames"),
    ("stars-a-link-to-a-frame-given", "vfocus-measure", ["--stars", "frame-link.csv", *FRAMES],
     "--stars 'frame-link.csv' is " + REFUSED % "frames"),
    ("stars-a-frame-given-spelled-otherwise", "vfocus-measure",
     ["--stars", "./" + FRAMES[2], "frames/../" + FRAMES[2]],
     "--stars './frames/frame_02.fits' is " + REFUSED % "frames"),
    ("stars-another-frame", "vfocus-measure", ["--stars", "other.fits", *FRAMES],
     "--stars 'other.fits' is a frame: " + STARS_INSTEAD),
    ("stars-a-run-file", "vfocus-measure", ["--stars", "run.csv", *FRAMES],
     "--stars 'run.csv' is a run file: " + STARS_INSTEAD),
    ("stars-new", "vfocus-measure", ["--stars", "stars.csv", *FRAMES], None),
    ("stars-a-device", "vfocus-measure", ["--stars", "/dev/null", *FRAMES], None),
    # A frame named as its picture would be.
    ("annotate-a-frame-given", "vfocus-measure", ["--annotate", ".", "frame.png"],
     "--annotate's picture './frame.png' is " + REFUSED % "frames"),
    ("annotate-another-frame", "vfocus-measure", ["--annotate", "pictures", *FRAMES],
     "--annotate's picture 'pictures/frame_02.png' is a frame: give a folder to draw the "
     "frames into"),
    ("fit-plot-the-run-spelled-otherwise", "vfocus-fit", ["--plot", "./run.png", "run.png"],
     "--plot './run.png' is " + REFUSED % "files"),
    ("fit-plot-a-link-to-the-run", "vfocus-fit", ["--plot", "run-link.svg", "run.csv"],
     "--plot 'run-link.svg' is " + REFUSED % "files"),
    ("fit-plot-the-run-on-standard-input", "vfocus-fit", ["--plot", "run.png"],
     "--plot 'run.png' is the file on standard input: it would be written over", "run.png"),
    ("fit-plot-a-link-to-a-frame", "vfocus-fit", ["--plot", "frame-link.png", *FRAMES],
     "--plot 'frame-link.png' is " + REFUSED % "frames"),
    ("fit-plot-another-run", "vfocus-fit", ["--plot", "run.png", "run.csv"],
     "--plot 'run.png' is a run file: " + PLOT_INSTEAD),
    ("fit-plot-new", "vfocus-fit", ["--plot", "fit.svg", "run.csv"], None),
    ("night-plot-a-link-to-a-log", "vfocus-night", ["--plot", "night-link.png", "night.log"],
     "--plot 'night-link.png' is " + REFUSED % "files"),
    ("night-plot-a-run-file", "vfocus-night", ["--plot", "run.png", "night.log"],
     "--plot 'run.png' is a run file: " + PLOT_INSTEAD),
    ("night-plot-new", "vfocus-night", ["--plot", "night.svg", "night.log"], None),
    ("calc-plot-a-frame", "vfocus-calc", ["--plot", "frame.png", *READINGS],
     "--plot 'frame.png' is a frame: " + PLOT_INSTEAD),
    ("calc-plot-a-run-file", "vfocus-calc", ["--plot", "run.png", *READINGS],
     "--plot 'run.png' is a run file: " + PLOT_INSTEAD),
    ("calc-plot-new", "vfocus-calc", ["--plot", "calc.png", *READINGS], None),
    # A picture the program drew earlier, as any picture, is replaced.
    ("calc-plot-again", "vfocus-calc", ["--plot", "calc.png", *READINGS], None),
]


def fresh(fixtures, work, name):
    """A copy of the fixtures of its own, so that no check sees what another one did."""
    folder = os.path.join(work, name)
    shutil.copytree(fixtures, folder, symlinks=True)
    return folder


def check_cases(fixtures, work):
    for name, program, arguments, message, *stdin in CASES:
        folder = fresh(fixtures, work, name)
        before = snapshot(folder)
        done = run(folder, program, arguments, *stdin)
        after = snapshot(folder)
        if message is None:
            check(done.returncode == 0, "%s: status %d, %r" % (name, done.returncode,
                                                               done.stderr))
            written = os.path.join(folder, arguments[1])
            check(set(after) - set(before) <= {written} and
                  all(after[path] == before[path] for path in before if path != written),
                  "%s: only %s written" % (name, arguments[1]))
            continue
        stderr = done.stderr.decode()
        check(done.returncode == 2 and done.stdout == b"" and
              stderr.startswith("%s: %s\nUsage: %s " % (program, message, program)) and
              stderr.endswith("Try '%s --help' for more information.\n" % program),
              "%s: status %d, %r" % (name, done.returncode, stderr))
        check(after == before, "%s: every file as it was" % name)


def check_stars_replaced(fixtures, work):
    """An earlier --stars file is replaced, even one that reads as a run, with its permissions
    and through its link."""
    work = fresh(fixtures, work, "stars-replaced")
    # A frame whose name is a number makes a stars file whose lines read as readings.
    shutil.copy(os.path.join(work, FRAMES[1]), os.path.join(work, "7"))
    os.symlink("stars-7.csv", os.path.join(work, "stars-link.csv"))
    first = run(work, "vfocus-measure", ["--stars", "stars-link.csv", "7"])
    check(first.returncode == 0, "stars of frame 7: %r" % first.stderr)
    check(run(work, "vfocus-fit", ["--list-runs", "stars-7.csv"]).returncode == 0,
          "the stars of frame 7 read as a run")
    os.chmod(os.path.join(work, "stars-7.csv"), 0o640)
    again = run(work, "vfocus-measure", ["--stars", "stars-link.csv", FRAMES[0]])
    check(again.returncode == 0, "the stars file replaced: %r" % again.stderr)
    with open(os.path.join(work, "stars-7.csv")) as f:
        lines = f.read().splitlines(True)
    check(lines[0] == STARS_HEADER and lines[1].startswith(FRAMES[0] + ","),
          "the new stars in the file the link names: %r" % lines[:2])
    check(os.readlink(os.path.join(work, "stars-link.csv")) == "stars-7.csv",
          "the link stays a link")
    check(os.stat(os.path.join(work, "stars-7.csv")).st_mode & 0o777 == 0o640,
          "the file keeps its permissions")
    to_stdout = run(work, "vfocus-measure", ["--stars", "/dev/stdout", FRAMES[0]])
    check(to_stdout.returncode == 0 and STARS_HEADER.encode() in to_stdout.stdout,
          "--stars /dev/stdout writes the stars there: %r" % to_stdout.stderr)


def earlier_stars(folder):
    """An earlier stars file in `folder`."""
    path = os.path.join(folder, "kept.csv")
    with open(path, "w") as f:
        f.write(STARS_HEADER + "an earlier run's stars\n")
    return path


def check_failed_write(work, old, limit, reason):
    """A stars file that cannot be written whole leaves the old one and nothing else."""
    folder = os.path.dirname(old)
    before = snapshot(folder)
    failed = run(work, "vfocus-measure", ["--stars", old, *FRAMES], limit=limit)
    check(failed.returncode == 1 and
          failed.stderr.decode().endswith("vfocus-measure: cannot write %s: %s\n" % (old, reason)),
          "a failed write (%s): status %d, %r" % (reason, failed.returncode, failed.stderr))
    check(failed.stdout.startswith(b"position,width,error,stars,temperature,file\n"),
          "the run printed before the failed write")
    check(snapshot(folder) == before, "%s: the old file whole, no other left" % reason)


def check_full_disk(fixtures, work):
    """On a small tmpfs filled to the last byte, which only root can mount."""
    work = fresh(fixtures, work, "full-disk")
    disk = os.path.join(work, "disk")
    os.mkdir(disk)
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                            disk], capture_output=True).returncode != 0:
        print("skipped: a full disk needs a tmpfs mounted, which needs root")
        return
    try:
        old = earlier_stars(disk)
        try:
            with open(os.path.join(disk, "filler"), "wb") as f:
                while True:
                    f.write(b"x" * 512)
                    f.flush()
        except OSError:
            pass
        check_failed_write(work, old, None, "No space left on device")
    finally:
        subprocess.run(["umount", disk], check=True)


def main(work):
    fixtures = os.path.join(work, "fixtures")
    os.mkdir(fixtures)
    make_fixtures(fixtures)
    check_cases(fixtures, work)
    check_stars_replaced(fixtures, work)
    limited = fresh(fixtures, work, "limited")
    check_failed_write(limited, earlier_stars(limited), 1024, "File too large")
    full = run(fresh(fixtures, work, "dev-full"), "vfocus-measure",
               ["--stars", "/dev/full", *FRAMES])
    check(full.returncode == 1 and full.stderr.endswith(
        b"vfocus-measure: cannot write /dev/full: No space left on device\n"),
        "--stars /dev/full: %r" % full.stderr)
    check_full_disk(fixtures, work)


if __name__ == "__main__":
    run_test(main, "vfocus-output-files-test-")
