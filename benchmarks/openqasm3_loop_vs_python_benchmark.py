"""10^5-pass classical loops loaded with OpenQASM.loads beside the same loops
run by CPython, in one process on one core, each shape's ratio beside the others:

    straight:  int[64] acc = 0; for int i in [0:99999] { acc = acc + i * 3 - 1; }
    branching: for int i in [0:99999] { if (i % 3 == 0) { acc += i; } else { acc -= 1; } }
    while:     int[64] i = 0; while (i < 100000) { acc = acc ^ (i << 3) ^ (i >> 2); i += 1; }
    Python:    the same loops (for i in range(100000): ..., while i < 100000: ...)

The Python loop runs as the body of a function, its names local (the faster
of CPython's two ways; at module level it takes about twice as long), and the
program declares a qubit so that the load prints no warning. Every round times
one load and one call of the Python loop, alternating which goes first, after
a warm-up of each.
It prints the median, least and greatest of the rounds for both and the median
and range of the per-round ratios (load / Python). --baseline DIR times a
second module (a directory holding a built ZentrixLib, e.g. a copy of the
module before a change) alike in a subprocess of its own, round by round
between this build's rounds, so that two builds compare on the same machine
load. Run by hand, pinned to one free core:

    taskset -c 1 python3 benchmarks/openqasm3_loop_vs_python_benchmark.py [rounds] [--baseline DIR]"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

PASSES = 10 ** 5
HEADER = "OPENQASM 3.0;\nqubit[1] q;\nint[64] acc = 0;\n"
OPENQASM_LOOP = HEADER + f"for int i in [0:{PASSES - 1}] {{ acc = acc + i * 3 - 1; }}\n"


def python_loop():
    acc = 0
    for i in range(PASSES):
        acc = acc + i * 3 - 1
    return acc


def python_branching_loop():
    acc = 0
    for i in range(PASSES):
        if i % 3 == 0:
            acc += i
        else:
            acc -= 1
    return acc


def python_while_loop():
    acc = 0
    i = 0
    while i < PASSES:
        acc = acc ^ (i << 3) ^ (i >> 2)
        i += 1
    return acc


# name: (program, the Python loop)
SHAPES = {
    "straight": (OPENQASM_LOOP, python_loop),
    "branching": (HEADER + f"for int i in [0:{PASSES - 1}] {{ if (i % 3 == 0) {{ acc += i; }} else {{ acc -= 1; }} }}\n",
                  python_branching_loop),
    "while": (HEADER + f"int[64] i = 0;\nwhile (i < {PASSES}) {{ acc = acc ^ (i << 3) ^ (i >> 2); i += 1; }}\n",
              python_while_loop),
}


def time_load(zl, shape="straight"):
    start = time.perf_counter()
    zl.OpenQASM().loads(SHAPES[shape][0])
    return time.perf_counter() - start


def time_python(shape="straight"):
    start = time.perf_counter()
    SHAPES[shape][1]()
    return time.perf_counter() - start


def one_round(zl, r):
    """{shape: (load seconds, Python seconds)}, the first of the two alternating by round."""
    timings = {}
    for shape in SHAPES:
        if r % 2 == 0:
            load = time_load(zl, shape)
            timings[shape] = (load, time_python(shape))
        else:
            python = time_python(shape)
            timings[shape] = (time_load(zl, shape), python)
    return timings


def serve_rounds():
    """In the baseline's subprocess: one round for each line read, its timings written back."""
    import ZentrixLib as zl

    for shape in SHAPES:
        time_load(zl, shape)
        time_python(shape)
    print("ready", flush=True)
    for line in sys.stdin:
        print(json.dumps(one_round(zl, int(line))), flush=True)


def main_rounds(rounds, baseline):
    """[(load, Python)] for this build and, when given, the baseline, round by round."""
    import ZentrixLib as zl

    for shape in SHAPES:
        time_load(zl, shape)
        time_python(shape)
    server = None
    if baseline:
        env = dict(os.environ, PYTHONPATH=baseline)
        server = subprocess.Popen([sys.executable, __file__, "--serve"], env=env, text=True,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        assert server.stdout.readline().strip() == "ready"
    ours, theirs = [], []
    for r in range(rounds):
        ours.append(one_round(zl, r))
        if server:
            server.stdin.write(f"{r}\n")
            server.stdin.flush()
            theirs.append({shape: tuple(t) for shape, t in json.loads(server.stdout.readline()).items()})
    if server:
        server.stdin.close()
        server.wait()
    return ours, theirs


def summary(values):
    return f"{statistics.median(values):.4f} s [{min(values):.4f}, {max(values):.4f}]"


def report(label, rounds):
    print(f"{label}:")
    ratios = {}
    for shape in SHAPES:
        timings = [round_timings[shape] for round_timings in rounds]
        loads = [load for load, _ in timings]
        pythons = [python for _, python in timings]
        ratios[shape] = [load / python for load, python in timings]
        print(f"  {shape:10s} load {summary(loads)}, Python {summary(pythons)}")
    print("  load / Python: " + ", ".join(
        f"{shape} {statistics.median(r):.2f} ({min(r):.2f}-{max(r):.2f})" for shape, r in ratios.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rounds", nargs="?", type=int, default=15)
    parser.add_argument("--baseline", help="directory holding a second ZentrixLib module to time alike")
    parser.add_argument("--serve", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.serve:
        serve_rounds()
        return
    ours, theirs = main_rounds(args.rounds, args.baseline)
    print(f"{args.rounds} rounds, load average {os.getloadavg()[0]:.1f}, {time.strftime('%Y-%m-%d %H:%M %Z')}")
    report("this build", ours)
    if theirs:
        report("baseline", theirs)


if __name__ == "__main__":
    main()
