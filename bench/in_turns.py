"""Two whole processes timed in turns, for the benchmarks that set a program beside its floor.

On a machine shared with other work the load changes from one second to the next, and two
programs measured one after the other are measured under different loads. So the two run in
turns, round after round, which of them goes first alternating, and a ratio is the median of the
rounds' ratios, with the least and the most of them beside it.
"""
import statistics
import subprocess


def run_once(peak_rss, command):
    """Seconds, peak RSS in bytes and standard output of one run, taken by PEAK_RSS."""
    done = subprocess.run([peak_rss] + command, capture_output=True, text=True, check=True)
    seconds, peak = done.stderr.split("\n")[-2].split()
    return float(seconds), int(peak), done.stdout


def measure_pair(peak_rss, ours, floor, repeats):
    """Both commands run in turns REPEATS times: their median seconds, their peak RSS, the median
    of the rounds' ratios with its least and most, and each one's last output."""
    times, peaks, outputs = ([], []), ([], []), ["", ""]
    for round_ in range(repeats):
        for which in (0, 1) if round_ % 2 == 0 else (1, 0):
            seconds, peak, outputs[which] = run_once(peak_rss, (ours, floor)[which])
            times[which].append(seconds)
            peaks[which].append(peak)
    ratios = [a / b for a, b in zip(*times)]
    return ([statistics.median(t) for t in times], [max(p) for p in peaks],
            (statistics.median(ratios), min(ratios), max(ratios)), outputs)
