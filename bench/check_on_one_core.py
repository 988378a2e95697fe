#!/usr/bin/env python3
"""The benchmarks' own check: every bulk benchmark run once pinned to one core, at a hundredth of its
size (CARDWELL_BENCH_SMALL), with a stall planted on the main thread in its wait, at the first turn
of the event loop after the command (CARDWELL_BENCH_PLANTED_STALL_MS). Each must end, without an
error, and each that times a wait must report the planted stall as its longest one. A wait that
turns the event loop for nothing takes the core from the writers and runs past the ceiling; one
that does not measure the loop after its first turn reports no stall. How fast they run is not
checked.

Usage: check_on_one_core.py <folder of the benchmark programs>
"""
import json
import os
import subprocess
import sys
import tempfile

PLANTED_MS = 50
TICK_MS = 5  # CommandTiming::TickMs: a stall is read to within one tick
# A program that goes past it did not end: about twenty times a run under the sanitizers.
CEILING_S = 180

# Program, and the benchmarks it runs here; True where the benchmark reports "longestStallMs".
RUNS = [
    ("bench_GroupActions", {"BM_MassEditTenThousand": True, "BM_RemoveGroupOfTenThousand": True,
                            "BM_RemoveTenThousandFromGroup": True}),
    ("bench_TaskSaving", {"BM_CompleteTenThousandTasks": True, "BM_ReopenTenThousandTasks": True,
                          "BM_DeleteTenThousandTasks": True, "BM_HeaderClickTenThousandSelected": True}),
    ("bench_TaskImport", {"importTenThousandIntoTenThousand/TZ=unset": True}),
    ("bench_ContactImport", {"BM_DeleteLinkedContacts/TZ=unset": True, "BM_ImportVCards/TZ=unset": True,
                             "BM_ImportVCardsIntoAHeldBook/TZ=unset": True}),
    ("bench_Backup", {"BM_Restore": True}),
    ("bench_RestoreOverModes", {"restoreOverTheModes/TZ=unset": True}),
    ("bench_Quit", {"quitWithTenThousandPending": False, "quitAfterImport": False}),
]


def one_cpu():
    return min(os.sched_getaffinity(0))


def run(folder, program, expected, cpu, scratch):
    out = os.path.join(scratch, program + ".json")
    # Reported names go on with the benchmark's settings ("/iterations:3/manual_time").
    names = "^(" + "|".join(expected) + ")(/|$)"
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(HOME=scratch, CARDWELL_BENCH_SMALL="1", CARDWELL_BENCH_PLANTED_STALL_MS=str(PLANTED_MS),
               QT_QPA_PLATFORM="offscreen")
    command = ["taskset", "-c", str(cpu), os.path.join(folder, program), "--benchmark_filter=" + names,
               "--benchmark_out=" + out, "--benchmark_out_format=json"]
    try:
        finished = subprocess.run(command, env=env, cwd=scratch, timeout=CEILING_S)
    except subprocess.TimeoutExpired:
        return [f"{program} did not end within {CEILING_S} s on cpu {cpu}"]
    if finished.returncode != 0:
        return [f"{program} ended with status {finished.returncode}"]
    try:
        with open(out, encoding="utf-8") as file:
            reported = json.load(file)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return [f"{program} wrote no report"]
    faults = []
    for name, stalls in expected.items():
        bench = next((b for b in reported if b["name"] == name or b["name"].startswith(name + "/")), None)
        if bench is None:
            faults.append(f"{program}: {name} did not run")
        elif bench.get("error_occurred"):
            faults.append(f"{program}: {name}: {bench.get('error_message')}")
        elif stalls and bench.get("longestStallMs", 0) < PLANTED_MS - TICK_MS:
            faults.append(f"{program}: {name} reports a longest stall of {bench.get('longestStallMs')} ms "
                          f"with {PLANTED_MS} ms planted")
        else:
            print(f"{program}: {name} ended, longest stall {bench.get('longestStallMs', '-')} ms")
    return faults


def main():
    folder = os.path.abspath(sys.argv[1])
    cpu = one_cpu()
    faults = []
    with tempfile.TemporaryDirectory(prefix="cardwell-bench-check-") as scratch:
        for program, expected in RUNS:
            faults += run(folder, program, expected, cpu, scratch)
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
