"""Start-up to first paint and resident memory of Quillmere beside a bare GTK/WebKitGTK window.

Run inside scripts/test-session: startup-figures.py HARNESS BASELINE SCRIPT RUNS
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

harness, baseline, script, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(root):
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except (OSError, IndexError, ValueError):
                pass
    found, frontier = [], [root]
    while frontier:
        parent = frontier.pop()
        for pid, ppid in parents.items():
            if ppid == parent:
                found.append(pid)
                frontier.append(pid)
    return found


def measure(command):
    started_ms = time.time() * 1000
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    samples = []
    while process.poll() is None:
        now = time.time() * 1000
        host = rss_kib(process.pid)
        web = sum(rss_kib(pid) for pid in descendants(process.pid))
        samples.append((now, host, web))
        time.sleep(0.05)
    output = process.stdout.read().strip().splitlines()
    if process.returncode != 0 or not output:
        raise RuntimeError(f"{command[0]} failed with {process.returncode}")
    result = json.loads(output[-1])
    paint_ms = result["paintEpochMs"] - started_ms
    marker = float(result["marker"])
    # The page has loaded and painted: samples of the pause the script makes after that.
    steady = [sample for sample in samples if marker + 200 <= sample[0] <= marker + 1400 and sample[2] > 0]
    if not steady:
        steady = [max(samples, key=lambda sample: sample[1] + sample[2])]
    host = statistics.median(sample[1] for sample in steady)
    web = statistics.median(sample[2] for sample in steady)
    return paint_ms, host, web


figures = {"quillmere": [], "baseline": []}
for _ in range(runs):
    with tempfile.TemporaryDirectory() as profile:
        figures["quillmere"].append(measure([harness, script, "--profile", profile]))
    figures["baseline"].append(measure([baseline, script]))


def median(name, index):
    return statistics.median(run[index] for run in figures[name])


print(f"startup runs each: {runs}")
for index, (label, unit) in enumerate([("startup_to_first_paint", "ms"), ("host_resident_memory", "KiB"), ("webview_processes_resident_memory", "KiB")]):
    quill, base = median("quillmere", index), median("baseline", index)
    print(f"{label}.quillmere_median_{unit}: {quill:.1f}")
    print(f"{label}.baseline_median_{unit}: {base:.1f}")
    print(f"{label}.ratio: {quill / base:.3f}")
