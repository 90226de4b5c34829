"""Loads of one OpenQASM 3 loop with OpenQASM().loads, side by side with a
baseline build: for each loop shape and number of passes, the process time of
a load (the least of --loads loads after one to warm up, in a child process
pinned to one core), over rounds that alternate the two builds and which goes
first, so that both see the same machine load. The shapes:

    unrolled: for uint i in [0:N-1] { rz(i * 0.001) q[0]; cx q[0], q[1]; }
    float:    float[64] x = 0.0; for int i in [0:N-1] { x = x * 0.5 + 1.25; }
    float+=:  float[64] x = 0.0; for int i in [0:N-1] { x += 1.5; }
    int+=:    int[64] acc = 0; for int i in [0:N-1] { acc += i; }
    while:    int[64] i = 0; while (i < N) { i += 1; }

    python3 benchmarks/openqasm3_loop_benchmark.py [--shapes float,while] [--passes 100,1000,10000,100000]
        [--baseline OTHER_BUILD_DIR] [--rounds 10] [--loads 20] [--core N]

--peak instead loads the unrolled loop of 10^5 and 10^4 passes once each, in a
process of its own, and prints the time and the peak resident size."""
import argparse
import os
import resource
import subprocess
import sys
import time

from side_by_side import alternate_rounds, builds_to_compare, print_rounds

SHAPES = {
    "unrolled": "for uint i in [0:{last}] {{ rz(i * 0.001) q[0]; cx q[0], q[1]; }}\n",
    "float": "float[64] x = 0.0;\nfor int i in [0:{last}] {{ x = x * 0.5 + 1.25; }}\n",
    "float+=": "float[64] x = 0.0;\nfor int i in [0:{last}] {{ x += 1.5; }}\n",
    "int+=": "int[64] acc = 0;\nfor int i in [0:{last}] {{ acc += i; }}\n",
    "while": "int[64] i = 0;\nwhile (i < {passes}) {{ i += 1; }}\n",
}

# Loads argv[1] argv[2] times after one load to warm up, and prints the least
# process time of a load and the size of the circuit.
_CHILD = """
import sys, time
import ZentrixLib as zl
text, loads = sys.argv[1], int(sys.argv[2])
def load():
    start = time.process_time()
    size = zl.OpenQASM().loads(text).size()
    return time.process_time() - start, size
load()
print(*min(load() for _ in range(loads)))
"""


def program(shape, passes):
    # The classical shapes name a variable x, which the standard gates would take.
    gates = 'include "stdgates.inc";\n' if shape == "unrolled" else ""
    return "OPENQASM 3.0;\n" + gates + "qubit[2] q;\n" + SHAPES[shape].format(last=passes - 1, passes=passes)


def peak(passes):
    """In a process of its own: one load of the unrolled loop, its time and the process's peak."""
    import ZentrixLib as zl

    start = time.perf_counter()
    zl.OpenQASM().loads(program("unrolled", passes))
    seconds = time.perf_counter() - start
    print(f"{passes} passes: {seconds:.3f} s, peak {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shapes", default=",".join(SHAPES))
    parser.add_argument("--passes", default="100,1000,10000,100000")
    parser.add_argument("--baseline", help="another build's module folder, loaded side by side")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--loads", type=int, default=20)
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--peak", action="store_true")
    parser.add_argument("--peak-case", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.peak_case:
        peak(args.peak_case)
        return
    if args.peak:
        for passes in (10 ** 5, 10 ** 4):
            subprocess.run([sys.executable, __file__, "--peak-case", str(passes)], check=True)
        return
    builds = builds_to_compare(args.baseline)
    cases = [f"{shape} {passes}" for shape in args.shapes.split(",") for passes in map(int, args.passes.split(","))]

    def measure(case, module_dir):
        shape, passes = case.split()
        environment = dict(os.environ, PYTHONPATH=module_dir, OMP_NUM_THREADS="1")
        out = subprocess.run(["taskset", "-c", str(args.core), sys.executable, "-c", _CHILD,
                              program(shape, int(passes)), str(args.loads)], env=environment, check=True,
                             capture_output=True, text=True).stdout.splitlines()[-1].split()
        return float(out[0]), int(out[1])

    seconds, _ = alternate_rounds(cases, builds, args.rounds, measure)
    print(f"least process time of {args.loads} loads (s), pinned to core {args.core}")
    print_rounds(cases, builds, seconds, args.rounds, "s", 5, 16)


if __name__ == "__main__":
    main()
