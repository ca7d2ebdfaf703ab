#!/usr/bin/python3
"""vfocus-autofocus's overhead beyond its exposures and moves, a frame: a whole run on the
focuser simulator and the test camera, against the minimal client (minimal_client.cpp) moving
to the same positions, exposing and saving the same frames. Each in a network namespace of its
own, as the tests run them.

Usage: autofocus_bench.py AUTOFOCUS TEST_CAMERA MINIMAL_CLIENT"""

import json
import os
import subprocess
import sys
import tempfile
import time

PORT = 7624
EXPOSURE = 1.0


def in_namespace():
    if os.environ.get("VFOCUS_IN_NAMESPACE") != "1":
        unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
        os.execvpe(unshare[0], unshare + [sys.executable, *sys.argv],
                   dict(os.environ, VFOCUS_IN_NAMESPACE="1"))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def server(camera, work):
    environment = dict(os.environ, HOME=tempfile.mkdtemp(dir=work), VFOCUS_TEST_FOCUS="50237")
    process = subprocess.Popen(["indiserver", "-p", str(PORT), "indi_simulator_focus", camera],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=environment)
    for _ in range(100):
        probe = subprocess.run(["indi_getprop", "-h", "127.0.0.1", "-p", str(PORT), "-t", "1",
                                "-1", "Focuser Simulator.DRIVER_INFO.DRIVER_NAME"],
                               capture_output=True)
        if probe.returncode == 0 and probe.stdout.strip():
            return process
        time.sleep(0.1)
    raise SystemExit("indiserver did not start")


def timed(command):
    begun = time.monotonic()
    result = subprocess.run(command, capture_output=True, text=True)
    took = time.monotonic() - begun
    if result.returncode != 0:
        raise SystemExit(f"{command[0]} failed:\n{result.stderr}")
    return took, result.stdout


def main():
    autofocus, camera, minimal = sys.argv[1:4]
    in_namespace()
    work = tempfile.mkdtemp(prefix="vfocus-autofocus-bench-")
    rounds = []
    for round_ in range(5):
        process = server(camera, work)
        try:
            save = os.path.join(work, f"run{round_}")
            took, out = timed([autofocus, "--host", "127.0.0.1", "--exposure", str(EXPOSURE),
                               "--json", "--save", save])
            result = json.loads(out)
            positions = [frame["position"] for frame in result["frames"]]
            positions.append(result["final_position"])
            subprocess.run(["indi_setprop", "-h", "127.0.0.1", "-p", str(PORT),
                            "Focuser Simulator.ABS_FOCUS_POSITION.FOCUS_ABSOLUTE_POSITION=50000"],
                           check=True)
            time.sleep(0.5)
            floor_folder = os.path.join(work, f"floor{round_}")
            os.mkdir(floor_folder)
            floor, _ = timed([minimal, "127.0.0.1", str(PORT), "vfocus Test Camera",
                              "Focuser Simulator", str(EXPOSURE), floor_folder,
                              *map(str, positions)])
        finally:
            process.kill()
            process.wait()
        rounds.append((took, floor, len(positions)))
    print(f"vfocus-autofocus, a run of {rounds[0][2]} frames of {EXPOSURE:g} s on the focuser "
          "simulator and the test camera (1280 x 1024), against a minimal client taking the "
          "same frames:")
    for took, floor, frames in rounds:
        print(f"  autofocus {took:6.2f} s, minimal client {floor:6.2f} s: "
              f"{(took - floor) / frames * 1000:6.1f} ms a frame beyond it")
    overheads = sorted((took - floor) / frames for took, floor, frames in rounds)
    print(f"  overhead a frame: median {overheads[len(overheads) // 2] * 1000:.1f} ms, least "
          f"{overheads[0] * 1000:.1f} ms of {len(rounds)} rounds")


if __name__ == "__main__":
    main()
