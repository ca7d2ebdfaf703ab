#!/usr/bin/python3
"""vfocus-autofocus against a real INDI server: Debian's indiserver and focuser simulator and the
project's test camera, in a network namespace of the test's own (indiserver binds every
interface), on 127.0.0.1, with a fresh HOME so that no driver's saved settings leak in.

Usage: autofocus_server_test.py CASE AUTOFOCUS TEST_CAMERA VFOCUS_FIT [RUN_WINDOW_TEST]
Re-runs itself under `unshare -n` (as root; `unshare -rn` otherwise)."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PORT = 7624
FOCUSER = "Focuser Simulator"
CAMERA = "vfocus Test Camera"
START = 50000  # the simulator's position when it starts


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Server:
    """indiserver with the focuser simulator and the test camera, the drivers' HOME fresh."""

    def __init__(self, camera, work, environment, extra_drivers=()):
        self.work = work
        self.environment = dict(os.environ, HOME=tempfile.mkdtemp(dir=work), **environment)
        self.log = open(os.path.join(work, "indiserver.log"), "w")
        self.fifo = os.path.join(work, "drivers.fifo")
        os.mkfifo(self.fifo)
        self.process = subprocess.Popen(
            ["indiserver", "-p", str(PORT), "-r", "2", "-f", self.fifo, "indi_simulator_focus",
             camera, *extra_drivers],
            stdout=self.log, stderr=subprocess.STDOUT, env=self.environment)
        self.wait_for(lambda: self.get(f"{FOCUSER}.DRIVER_INFO.DRIVER_NAME") is not None
                      and self.get(f"{CAMERA}.DRIVER_INFO.DRIVER_NAME") is not None,
                      "the server and its drivers to start")

    def start_driver(self, driver, name):
        with open(self.fifo, "w") as fifo:
            fifo.write(f'start {driver} -n "{name}"\n')

    def get(self, name):
        result = subprocess.run(["indi_getprop", "-h", "127.0.0.1", "-p", str(PORT), "-t", "2",
                                 "-1", name], capture_output=True, text=True, env=self.environment)
        return result.stdout.strip() if result.returncode == 0 and result.stdout.strip() else None

    def set(self, assignment):
        subprocess.run(["indi_setprop", "-h", "127.0.0.1", "-p", str(PORT), "-t", "2",
                        assignment], check=True, capture_output=True, env=self.environment)

    def position(self, focuser=FOCUSER):
        value = self.get(f"{focuser}.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION")
        return None if value is None else round(float(value))

    @staticmethod
    def wait_for(condition, what, timeout=20):
        deadline = time.monotonic() + timeout
        while not condition():
            check(time.monotonic() < deadline, f"timed out waiting for {what}")
            time.sleep(0.1)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def autofocus(binary, *arguments, wait=True, **popen):
    command = [binary, "--host", "127.0.0.1", "--port", str(PORT), *arguments]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               **popen)
    if not wait:
        return process
    return finish(process)


def finish(process, timeout=240):
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        raise Failure(f"vfocus-autofocus still ran after {timeout} s:\n{err}")
    return process.returncode, out, err


def wait_for_frames(process_err_file, count, timeout=60):
    """Waits until COUNT frames are measured, as the progress on stderr tells."""
    deadline = time.monotonic() + timeout
    while True:
        with open(process_err_file) as err:
            if sum(line.startswith("vfocus-autofocus: frame ") for line in err) >= count:
                return
        check(time.monotonic() < deadline, f"no {count} frames measured in {timeout} s")
        time.sleep(0.05)


def run_acting_after_first_frame(context, options, act):
    """Runs vfocus-autofocus with OPTIONS, calls ACT once its first frame is measured, and
    returns its exit status and stderr."""
    err_path = os.path.join(context["work"], "stderr")
    with open(err_path, "w") as err_file:
        process = subprocess.Popen([context["autofocus"], "--host", "127.0.0.1", *options],
                                   stdout=subprocess.PIPE, stderr=err_file, text=True)
        wait_for_frames(err_path, 1)
        act(process)
        status, _, _ = finish(process, 60)
    with open(err_path) as err_file:
        return status, err_file.read()


def run_json(out):
    try:
        return json.loads(out)
    except json.JSONDecodeError as error:
        raise Failure(f"stdout is no JSON object ({error}):\n{out}")


def found_focus(result, truth, step):
    check(result.get("error") is None, f"the run failed: {result.get('error')}")
    check(abs(result["best_focus"] - truth) <= step / 10,
          f"best focus {result['best_focus']} is not within a tenth of the step {step} of "
          f"{truth}")
    check(result["final_position"] == round(result["best_focus"]),
          f"the focuser is at {result['final_position']}, not at best focus "
          f"{result['best_focus']}")


# --- the cases -------------------------------------------------------------------------------

def whole_run(context):
    """A whole run finds the hidden focus; DIR/run.csv is the run vfocus-fit reads; each frame
    carries its focuser position."""
    save = os.path.join(context["work"], "run")
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237"})
    status, out, err = autofocus(context["autofocus"], "--exposure", "0.2", "--json",
                                 "--save", save)
    check(status == 0, f"exit status {status}:\n{err}")
    result = run_json(out)
    found_focus(result, 50237, 100)
    check(result["model"] == "hyperbola", f"model {result['model']}")
    check(len(result["frames"]) == 9, f"{len(result['frames'])} frames, not the 9 of the sweep")
    check([frame["position"] for frame in result["frames"]] == list(range(49600, 50401, 100)),
          f"positions {[frame['position'] for frame in result['frames']]}")
    check(abs(result["check_width"] - result["curve_width"]) < 0.1 * result["curve_width"],
          f"the check frame's width {result['check_width']} is far from the curve's "
          f"{result['curve_width']}")
    check(server.position() == result["final_position"],
          f"the simulator is at {server.position()}, not at {result['final_position']}")
    check(err.count("vfocus-autofocus: frame ") == 9, f"progress on stderr:\n{err}")
    with open(os.path.join(save, "run.csv")) as run:
        lines = run.read().splitlines()
    check(lines[0] == "position,width,error,stars,temperature,file", f"run.csv: {lines[0]}")
    check(len(lines) == 10, f"run.csv has {len(lines)} lines")
    with open(os.path.join(save, "frame_003.fits"), "rb") as frame:
        header = frame.read(2880 * 4).decode("ascii", "replace")
    check("FOCUSPOS=                49800" in header, "frame_003.fits has no FOCUSPOS 49800")
    fitted = subprocess.run([context["vfocus_fit"], "--model", "hyperbola", "--json",
                             os.path.join(save, "run.csv")], capture_output=True, text=True)
    check(fitted.returncode == 0, f"vfocus-fit on run.csv: {fitted.stderr}")
    best = json.loads(fitted.stdout)["best_focus"]
    # run.csv holds the widths to a ten-thousandth of a pixel
    check(abs(best - result["best_focus"]) < 0.1,
          f"vfocus-fit finds {best} in run.csv, the run {result['best_focus']}")


def far_from_focus(context):
    """Starting far outside focus, the run extends on the side that lacks readings."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "51150"})
    status, out, err = autofocus(context["autofocus"], "--exposure", "0.1", "--json")
    check(status == 0, f"exit status {status}:\n{err}")
    result = run_json(out)
    found_focus(result, 51150, 100)
    positions = [frame["position"] for frame in result["frames"]]
    check(len(positions) > 9 and max(positions) >= 51250,
          f"the run did not extend above focus: {positions}")
    check(positions[9:] == list(range(50500, 50500 + 100 * (len(positions) - 9), 100)),
          f"the extension is not a step at a time above the sweep: {positions}")
    check(all(frame["file"] is None for frame in result["frames"]),
          "frames named without --save")
    check(server.position() == result["final_position"], "the simulator is not at best focus")


def backlash(context):
    """With --backlash every frame's position is reached from below; without, the first
    frame's is reached from above, so the test tells the two apart."""
    log = os.path.join(context["work"], "positions.log")
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50150", "VFOCUS_TEST_POSITION_LOG": log})
    server.set(f"{FOCUSER}.CONNECTION.CONNECT=On")
    server.wait_for(lambda: server.position() == START, "the focuser to connect")
    for arguments, overshoot in ((["--backlash", "250"], True), ([], False)):
        open(log, "w").close()
        server.set(f"{FOCUSER}.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION={START}")
        server.wait_for(lambda: server.position() == START, "the focuser to return")
        time.sleep(0.3)
        open(log, "w").close()
        status, out, err = autofocus(context["autofocus"], "--exposure", "0.1", "--json",
                                     *arguments)
        check(status == 0, f"exit status {status} with {arguments}:\n{err}")
        result = run_json(out)
        found_focus(result, 50150, 100)
        with open(log) as file:
            moves = [START] + [int(line) for line in file]
        # Each move downwards is an overshoot, which the next move takes back up to its target.
        downwards = [i for i in range(1, len(moves)) if moves[i] < moves[i - 1]]
        taken_up = [i + 1 < len(moves) and moves[i + 1] == moves[i] + 250 for i in downwards]
        if overshoot:
            check(downwards and all(taken_up),
                  f"with --backlash a position was reached from above: {moves}")
            check(moves[1] == 49600 - 250, f"the first move is to {moves[1]}, not 49350: {moves}")
            check(moves[-1] == result["final_position"], f"the run ends at {moves[-1]}")
        else:
            check(moves[1] == 49600 and not any(taken_up),
                  f"without --backlash the moves overshoot: {moves}")


def server_killed(context):
    """The server killed mid-exposure: a clear message, exit 1."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237"})

    def stop_server(_):
        time.sleep(1)  # inside the third exposure
        server.stop()

    status, err = run_acting_after_first_frame(context, ["--exposure", "3", "--timeout", "20"],
                                               stop_server)
    check(status == 1, f"exit status {status}")
    check("vfocus-autofocus: the INDI server at 127.0.0.1:7624 went away\n" in err, err)
    check("the focuser could not be sent back to 50000: the INDI server at 127.0.0.1:7624 "
          "went away" in err, err)


def camera_crash(context):
    """The camera driver crashing: indiserver restarts it, the client sees it go, the focuser
    goes back to its start, where it still moves."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237", "VFOCUS_TEST_FAULT": "crash:3"})
    status, out, err = autofocus(context["autofocus"], "--exposure", "0.2")
    check(status == 1, f"exit status {status}:\n{err}")
    check(f"vfocus-autofocus: the camera '{CAMERA}' went away: its driver stopped or it was "
          "disconnected\n" in err, err)
    check("vfocus-autofocus: the focuser is back at 50000\n" in err, err)
    check(server.position() == START, f"the focuser is at {server.position()}")
    server.wait_for(lambda: server.get(f"{CAMERA}.CONNECTION.CONNECT") == "Off",
                    "the camera to come back, disconnected")
    server.set(f"{FOCUSER}.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION=50100")
    server.wait_for(lambda: server.position() == 50100, "the focuser to move after the run")


def focuser_gone(context):
    """The focuser disconnected in the middle of the run: a clear message, exit 1."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237"})
    status, err = run_acting_after_first_frame(
        context, ["--exposure", "2"],
        lambda _: server.set(f"{FOCUSER}.CONNECTION.DISCONNECT=On"))
    check(status == 1, f"exit status {status}")
    check(f"vfocus-autofocus: the focuser '{FOCUSER}' went away: its driver stopped or it was "
          "disconnected\n" in err, err)
    check(f"the focuser could not be sent back to 50000: the focuser '{FOCUSER}' went away"
          in err, err)


def exposure_never_arrives(context):
    """An image that never comes: the wait ends at its timeout, the focuser goes back."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237", "VFOCUS_TEST_FAULT": "hang"})
    begun = time.monotonic()
    status, out, err = autofocus(context["autofocus"], "--exposure", "0.5", "--timeout", "2",
                                 "--json")
    took = time.monotonic() - begun
    check(status == 1, f"exit status {status}:\n{err}")
    result = run_json(out)
    check(result["error"]["message"] == f"no image arrived from the camera '{CAMERA}' within "
          "2.5 s of starting a 0.5 s exposure", f"error {result['error']}")
    check(result["error"]["focuser"] == "the focuser is back at 50000", f"{result['error']}")
    check(result["frames"] == [], f"frames {result['frames']}")
    check(server.position() == START, f"the focuser is at {server.position()}")
    check(took < 30, f"the run took {took:.1f} s")


def interrupted(context):
    """Ctrl+C in the middle of the run: the run stops, says so, and the focuser goes back."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237"})
    status, err = run_acting_after_first_frame(
        context, ["--exposure", "2"], lambda process: process.send_signal(signal.SIGINT))
    check(status == 1, f"exit status {status}")
    check(err.endswith("vfocus-autofocus: the run was stopped\n"
                       "vfocus-autofocus: the focuser is back at 50000\n"), err)
    check(server.position() == START, f"the focuser is at {server.position()}")


def binning_and_region(context):
    """--binning and --roi set the camera up: the frames are the region, binned."""
    save = os.path.join(context["work"], "run")
    context["server"]({"VFOCUS_TEST_FOCUS": "50237", "VFOCUS_TEST_BLUR": "0.01"})
    status, out, err = autofocus(context["autofocus"], "--exposure", "0.1", "--binning", "2",
                                 "--roi", "480x400", "--json", "--save", save)
    check(status == 0, f"exit status {status}:\n{err}")
    found_focus(run_json(out), 50237, 100)
    with open(os.path.join(save, "frame_001.fits"), "rb") as frame:
        header = frame.read(2880).decode("ascii", "replace")
    cards = [header[i:i + 80] for i in range(0, 2880, 80)]
    check(any(card.startswith("NAXIS1  =") and card[10:30].strip() == "480" for card in cards)
          and any(card.startswith("NAXIS2  =") and card[10:30].strip() == "400"
                  for card in cards), "frame_001.fits is not 480 x 400:\n" + "\n".join(cards))


def camera_saving_locally(context):
    """A camera left saving its images on its own computer is set to send them."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237"})
    server.set(f"{CAMERA}.CONNECTION.CONNECT=On")
    server.wait_for(lambda: server.get(f"{CAMERA}.UPLOAD_MODE.UPLOAD_LOCAL") is not None,
                    "the camera's upload mode")
    server.set(f"{CAMERA}.UPLOAD_MODE.UPLOAD_LOCAL=On")
    server.wait_for(lambda: server.get(f"{CAMERA}.UPLOAD_MODE.UPLOAD_LOCAL") == "On",
                    "the camera to save locally")
    status, out, err = autofocus(context["autofocus"], "--exposure", "0.1", "--timeout", "5",
                                 "--json")
    check(status == 0, f"exit status {status}:\n{out}\n{err}")
    found_focus(run_json(out), 50237, 100)
    check(server.get(f"{CAMERA}.UPLOAD_MODE.UPLOAD_CLIENT") == "On", "the upload mode stayed")


def not_found(context):
    """No server, no such device, several candidates: each named, exit 1, nothing moved."""
    status, out, err = autofocus(context["autofocus"], "--exposure", "0.1")
    check(status == 1 and err == "vfocus-autofocus: cannot connect to the INDI server at "
          "127.0.0.1:7624: is indiserver running there?\n", f"{status} {err}")
    server = context["server"]({})
    status, out, err = autofocus(context["autofocus"], "--camera", "Nothing")
    check(status == 1 and err == "vfocus-autofocus: no device 'Nothing' on the INDI server at "
          "127.0.0.1:7624\n", f"{status} {err}")
    status, out, err = autofocus(context["autofocus"], "--camera", FOCUSER)
    check(status == 1 and err == f"vfocus-autofocus: '{FOCUSER}' is no camera\n", f"{err}")
    server.start_driver(context["camera"], "Second Camera")
    server.wait_for(lambda: server.get("Second Camera.DRIVER_INFO.DRIVER_NAME") is not None,
                    "the second camera")
    status, out, err = autofocus(context["autofocus"], "--json")
    check(status == 1, f"exit status {status}")
    check(run_json(out)["error"]["message"] == "several cameras on the INDI server at "
          "127.0.0.1:7624: 'Second Camera', 'vfocus Test Camera'; choose one with --camera",
          out)
    check(server.position() in (None, START), "the focuser moved")


def dry_run(context):
    """--dry-run prints the plan and moves nothing."""
    server = context["server"]({})
    status, out, err = autofocus(context["autofocus"], "--dry-run", "--backlash", "50",
                                 "--exposure", "4", "--json")
    check(status == 0, f"exit status {status}:\n{err}")
    plan = run_json(out)
    check(plan["positions"] == list(range(49600, 50401, 100)), f"{plan}")
    check(plan["moves"][:2] == [49550, 49600], f"{plan}")
    check(plan["seconds"] >= 40, f"{plan}")
    check(server.position() == START, "the focuser moved")


def two_clients(context):
    """Two runs at once on one server, each with a camera and a focuser of its own, each find
    their own camera's focus: neither takes the other's images."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237"})
    server.start_driver("indi_simulator_focus", "Focuser B")
    server.start_driver(context["camera"], "Camera B")
    server.wait_for(lambda: server.get("Camera B.VFOCUS_TEST.FOCUS") is not None or
                    server.get("Camera B.DRIVER_INFO.DRIVER_NAME") is not None, "camera B")
    server.wait_for(lambda: server.get("Focuser B.DRIVER_INFO.DRIVER_NAME") is not None,
                    "focuser B")
    server.set("Camera B.CONNECTION.CONNECT=On")
    server.set("Focuser B.CONNECTION.CONNECT=On")
    server.wait_for(lambda: server.position("Focuser B") is not None, "focuser B's position")
    server.set("Camera B.ACTIVE_DEVICES.ACTIVE_FOCUSER=Focuser B")
    server.set("Camera B.VFOCUS_TEST.FOCUS=49870")
    first = autofocus(context["autofocus"], "--camera", CAMERA, "--focuser", FOCUSER,
                      "--exposure", "0.3", "--json", wait=False)
    second = autofocus(context["autofocus"], "--camera", "Camera B", "--focuser", "Focuser B",
                       "--exposure", "0.3", "--json", wait=False)
    for process, truth in ((first, 50237), (second, 49870)):
        status, out, err = finish(process)
        check(status == 0, f"exit status {status}:\n{out}\n{err}")
        found_focus(run_json(out), truth, 100)


def run_window(context):
    """vfocus-run's Autofocus action: its QtTest, offscreen, on this server."""
    server = context["server"]({"VFOCUS_TEST_FOCUS": "50237"})
    result = subprocess.run([context["extra"][0]], capture_output=True, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                     HOME=tempfile.mkdtemp(dir=context["work"])), timeout=200)
    check(result.returncode == 0, f"{result.stdout}\n{result.stderr}")
    check(abs(server.position() - 50237) <= 10, f"the focuser is at {server.position()}, not "
          "back at best focus, where the stopped run started")


CASES = {case.__name__: case for case in (whole_run, far_from_focus, backlash, server_killed,
                                          camera_crash, focuser_gone, exposure_never_arrives,
                                          interrupted, binning_and_region, camera_saving_locally,
                                          not_found, dry_run,
                                          two_clients, run_window)}


def main():
    case, autofocus_binary, camera, vfocus_fit = sys.argv[1:5]
    if os.environ.get("VFOCUS_IN_NAMESPACE") != "1":
        unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
        os.execvpe(unshare[0], unshare + [sys.executable, *sys.argv],
                   dict(os.environ, VFOCUS_IN_NAMESPACE="1"))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = tempfile.mkdtemp(prefix=f"vfocus-autofocus-{case}-")
    servers = []

    def start_server(environment):
        server = Server(camera, work, environment)
        servers.append(server)
        return server

    context = {"work": work, "autofocus": autofocus_binary, "camera": camera,
               "vfocus_fit": vfocus_fit, "server": start_server, "extra": sys.argv[5:]}
    try:
        CASES[case](context)
    except Failure as failure:
        print(f"FAIL {case}: {failure}")
        for server in servers:
            server.stop()
            with open(os.path.join(work, "indiserver.log")) as log:
                print("indiserver's log:\n" + log.read()[-3000:])
        return 1
    finally:
        for server in servers:
            server.stop()
    shutil.rmtree(work, ignore_errors=True)
    print(f"ok {case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
