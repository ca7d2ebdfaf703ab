#!/usr/bin/python3
"""Inputs given as pipes: a shell's <(...) and /dev/stdin are read as the same file would be,
though the programs read a file twice (its first bytes to tell its kind, then the whole); a
named pipe never leaves a program waiting without end.

    pipes_test.py VFOCUS_FIT VFOCUS_MEASURE FIXTURES
"""

import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
from program_checks import check, run_test  # noqa: E402

FIT, MEASURE, FIXTURES = sys.argv[1:4]
RUN = os.path.join(FIXTURES, "run-comma.csv")
# Long enough for a program stuck on a pipe to show as one.
TIMEOUT = 60


def feed(write_end, data):
    """Writes `data` into the pipe from a thread, as a shell's <(cat FILE) does, and closes it."""
    def write():
        with os.fdopen(write_end, "wb") as pipe:
            try:
                pipe.write(data)
            except BrokenPipeError:
                pass
    thread = threading.Thread(target=write)
    thread.start()
    return thread


def run_with_pipes(program, arguments, files, stdin=None):
    """The program with each of `files` given as a pipe (/dev/fd/N) holding its bytes; "{}" in
    `arguments` stand for them in turn. `stdin` is the bytes fed to standard input."""
    ends, writers = [], []
    for path in files:
        read_end, write_end = os.pipe()
        with open(path, "rb") as f:
            writers.append(feed(write_end, f.read()))
        ends.append(read_end)
    names = iter("/dev/fd/%d" % end for end in ends)
    given = [next(names) if argument == "{}" else argument for argument in arguments]
    stdin_read = None
    if stdin is not None:
        stdin_read, stdin_write = os.pipe()
        writers.append(feed(stdin_write, stdin))
    try:
        return subprocess.run([program, *given], pass_fds=ends, stdin=stdin_read,
                              capture_output=True, timeout=TIMEOUT)
    finally:
        for end in ends + ([stdin_read] if stdin_read is not None else []):
            os.close(end)
        for writer in writers:
            writer.join()


def without_file_column(csv):
    return [line.rsplit(b",", 1)[0] for line in csv.splitlines()]


def test(work):
    subprocess.run([sys.executable, os.path.join(HERE, "measure", "make_frames.py"), work],
                   check=True, capture_output=True)
    frames = [os.path.join(work, "frame_%02d.fits" % i) for i in range(5)]

    # A run file: told from a frame by its first bytes, then read whole.
    by_name = subprocess.run([FIT, "--model", "v", RUN], capture_output=True)
    piped = run_with_pipes(FIT, ["--model", "v", "{}"], [RUN])
    check(piped.returncode == 0 and piped.stdout == by_name.stdout,
          "a run through <(...): %r %r" % (piped.stdout, piped.stderr))
    with open(RUN, "rb") as f:
        stdin = run_with_pipes(FIT, ["--model", "v", "/dev/stdin"], [], stdin=f.read())
    check(stdin.returncode == 0 and stdin.stdout == by_name.stdout,
          "a run through /dev/stdin: %r" % stdin.stderr)

    # Frames: FITS is told by its first card, then CFITSIO opens the name again.
    by_name = subprocess.run([MEASURE, *frames[:2]], capture_output=True)
    piped = run_with_pipes(MEASURE, ["{}", "{}"], frames[:2])
    check(piped.returncode == 0 and by_name.returncode == 0 and
          without_file_column(piped.stdout) == without_file_column(by_name.stdout),
          "frames through <(...): %r %r" % (piped.stdout, piped.stderr))
    with open(frames[0], "rb") as f:
        stdin = run_with_pipes(MEASURE, ["/dev/stdin"], [], stdin=f.read())
    check(stdin.returncode == 0 and
          without_file_column(stdin.stdout) == without_file_column(by_name.stdout)[:2],
          "a frame through /dev/stdin: %r" % stdin.stderr)
    by_name = subprocess.run([FIT, "--model", "hyperbola", *frames], capture_output=True)
    piped = run_with_pipes(FIT, ["--model", "hyperbola"] + ["{}"] * len(frames), frames)
    check(piped.returncode == by_name.returncode and piped.stdout == by_name.stdout,
          "frames to fit through <(...): %r %r" % (piped.stdout, piped.stderr))

    # A named pipe can be read once: a frame is refused at once, a run file read as it comes.
    fifo = os.path.join(work, "pipe")
    os.mkfifo(fifo)
    refused = subprocess.run([MEASURE, fifo], capture_output=True, timeout=TIMEOUT)
    check(refused.returncode == 1 and refused.stdout == b"" and
          refused.stderr == b"vfocus-measure: " + fifo.encode() +
          b": is not a regular file; give the frame as a file\n",
          "a named pipe as a frame: %r" % refused.stderr)
    reader = subprocess.Popen([FIT, "--model", "v", fifo], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
    with open(fifo, "wb") as pipe, open(RUN, "rb") as run:
        pipe.write(run.read())
    out, err = reader.communicate(timeout=TIMEOUT)
    by_name = subprocess.run([FIT, "--model", "v", RUN], capture_output=True)
    check(reader.returncode == 0 and out == by_name.stdout, "a named pipe of a run: %r" % err)


run_test(test, "vfocus-pipes-")
