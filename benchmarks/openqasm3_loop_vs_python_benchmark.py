"""The 10^5-pass classical loop loaded with OpenQASM.loads beside the same loop
run by CPython, in one process on one core:

    OpenQASM 3:  int[64] acc = 0; for int i in [0:99999] { acc = acc + i * 3 - 1; }
    Python:      acc = 0
                 for i in range(100000): acc = acc + i * 3 - 1

The Python loop runs as the body of a function, its names local (the faster
of CPython's two ways; at module level it takes about twice as long), and the
program declares a qubit so that the load prints no warning. Every round times
one load and one call of the Python loop, alternating which goes first, after
a warm-up of each.
It prints the median, least and greatest of the rounds for both and the median
and range of the per-round ratios (load / Python). --baseline DIR times a
second module (a directory holding a built ZentrixLib, e.g. a copy of the
module before a change) in a subprocess of its own, with the same rounds, so
that two builds compare on the same machine load. Run by hand, pinned to one
free core:

    taskset -c 1 python3 benchmarks/openqasm3_loop_vs_python_benchmark.py [rounds] [--baseline DIR]"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

PASSES = 10 ** 5
OPENQASM_LOOP = ("OPENQASM 3.0;\nqubit[1] q;\nint[64] acc = 0;\n"
                 f"for int i in [0:{PASSES - 1}] {{ acc = acc + i * 3 - 1; }}\n")


def python_loop():
    acc = 0
    for i in range(PASSES):
        acc = acc + i * 3 - 1
    return acc


def time_load(zl):
    start = time.perf_counter()
    zl.OpenQASM().loads(OPENQASM_LOOP)
    return time.perf_counter() - start


def time_python():
    start = time.perf_counter()
    acc = python_loop()
    seconds = time.perf_counter() - start
    assert acc == PASSES * (PASSES - 1) // 2 * 3 - PASSES
    return seconds


def rounds_of(rounds):
    """[(load seconds, Python seconds)] for each round, in this process."""
    import ZentrixLib as zl

    time_load(zl)
    time_python()
    timings = []
    for r in range(rounds):
        if r % 2 == 0:
            load = time_load(zl)
            python = time_python()
        else:
            python = time_python()
            load = time_load(zl)
        timings.append((load, python))
    return timings


def summary(values):
    return f"{statistics.median(values):.4f} s [{min(values):.4f}, {max(values):.4f}]"


def report(label, timings):
    loads = [load for load, _ in timings]
    pythons = [python for _, python in timings]
    ratios = [load / python for load, python in timings]
    print(f"{label}: load {summary(loads)}, Python {summary(pythons)}, "
          f"load / Python {statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rounds", nargs="?", type=int, default=15)
    parser.add_argument("--baseline", help="directory holding a second ZentrixLib module to time alike")
    parser.add_argument("--json", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.json:
        print(json.dumps(rounds_of(args.rounds)))
        return
    report("this build", rounds_of(args.rounds))
    if args.baseline:
        env = dict(os.environ, PYTHONPATH=args.baseline)
        out = subprocess.run([sys.executable, __file__, str(args.rounds), "--json"], env=env, check=True,
                             capture_output=True, text=True).stdout
        report("baseline", json.loads(out))


if __name__ == "__main__":
    main()
