"""Time to load two OpenQASM 3 programs with OpenQASM.loads, through the module
this script imports and through a baseline build side by side in one run:
- a classical for loop of 10^5 passes of "acc = acc + i * 3 - 1;";
- 10^5 gate statements on 50 qubits, a third of them calls of a user-defined gate.
Each load runs in a subprocess of its own (a fresh interpreter importing one
module), rounds alternate the two builds and which goes first, so that both see
the same machine load, and the table shows the median, least and greatest of
the rounds. The baseline is a directory holding a built ZentrixLib module; it
runs with ZENTRIX_QASM3_FRONT_END=old in its environment, which selects the
statement reader in a build that still has it. Run by hand, pinned to one free
core:

    taskset -c 1 python3 benchmarks/openqasm3_load_benchmark.py --baseline DIR [rounds]

--with-qiskit also times qiskit.qasm3.loads on the gate program once (minutes).

--large instead times one load, in this process, of 1.68 million statements
("cx q[0], q[1]; rz(0.25) q[0];" repeated, about 24 MB), with the peak memory;
with --with-qiskit, qiskit.qasm3.loads of a twentieth of it (the whole text
takes it far longer than an hour)."""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time

from side_by_side import alternate_rounds, round_ratios, spread

LOOP_PROGRAM = ("OPENQASM 3.0;\nqubit[1] q;\nint[64] acc = 0;\n"
                "for int i in [0:{last}] {{ acc = acc + i * 3 - 1; }}\n")


def program(statements=10 ** 5, width=50, seed=1, mixed=False):
    """A third of the statements are calls of pair; the others alternate cx and
    rz, or when mixed are a random choice of rz, cx, h and u3."""
    rng = random.Random(seed)
    lines = ['OPENQASM 3.0;\ninclude "stdgates.inc";\n', f"qubit[{width}] q;\n",
             "gate pair(a) x0, x1 { rx(a) x0; cx x0, x1; rz(a / 2) x1; }\n"]
    for n in range(statements):
        i, j = rng.sample(range(width), 2)
        if n % 3 == 0:
            lines.append(f"pair({rng.uniform(0, 3):.4f}) q[{i}], q[{j}];\n")
        elif mixed:
            angles = ",".join(f"{rng.uniform(0, 3):.4f}" for _ in range(3))
            lines.append(rng.choice([f"rz({angles[:6]}) q[{i}];\n", f"cx q[{i}], q[{j}];\n", f"h q[{i}];\n",
                                     f"u3({angles}) q[{i}];\n"]))
        elif n % 3 == 1:
            lines.append(f"cx q[{i}], q[{j}];\n")
        else:
            lines.append(f"rz({rng.uniform(0, 3):.4f}) q[{i}];\n")
    return "".join(lines)


def large_program(statements=1_680_000):
    return 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n' + "cx q[0], q[1]; rz(0.25) q[0];\n" * (statements // 2)


def time_large_load(with_qiskit):
    import resource

    import ZentrixLib as zl

    def ours(text):
        start = time.perf_counter()
        size = zl.OpenQASM().loads(text).size()
        return f"{len(text) >> 20} MiB: {time.perf_counter() - start:.2f} s ({size} instructions)"

    print(f"OpenQASM.loads, {ours(large_program())}, "
          f"peak {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024} MB")
    if with_qiskit:
        from qiskit import qasm3

        text = large_program(1_680_000 // 20)
        print(f"OpenQASM.loads, {ours(text)}")
        start = time.perf_counter()
        qasm3.loads(text)
        print(f"qiskit.qasm3.loads, {len(text) >> 20} MiB: {time.perf_counter() - start:.2f} s")


def loop_program(passes=10 ** 5):
    return LOOP_PROGRAM.format(last=passes - 1)


CASES = {"for loop, 10^5 passes": loop_program, "10^5 gate statements": program}


def time_one_load(case):
    """In the subprocess: one load of the case, after a small load that pays
    the module's first-use costs; prints the seconds and the circuit's size."""
    import ZentrixLib as zl

    text = CASES[case]()
    zl.OpenQASM().loads('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit q;\nh q;\n')
    start = time.perf_counter()
    circuit = zl.OpenQASM().loads(text)
    print(time.perf_counter() - start, circuit.size())


def measure(case, module_dir, old_reader):
    env = dict(os.environ, PYTHONPATH=module_dir)
    env.pop("ZENTRIX_QASM3_FRONT_END", None)
    if old_reader:
        env["ZENTRIX_QASM3_FRONT_END"] = "old"
    out = subprocess.run([sys.executable, __file__, "--time-one-load", case], env=env, check=True,
                         capture_output=True, text=True).stdout.split()
    return float(out[0]), int(out[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rounds", nargs="?", type=int, default=5)
    parser.add_argument("--baseline", help="directory holding the baseline ZentrixLib module")
    parser.add_argument("--with-qiskit", action="store_true")
    parser.add_argument("--large", action="store_true", help="one load of 1.68 million statements")
    parser.add_argument("--time-one-load", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.time_one_load:
        time_one_load(args.time_one_load)
        return
    if args.large:
        time_large_load(args.with_qiskit)
        return
    import ZentrixLib

    builds = {"tree": (os.path.dirname(os.path.abspath(ZentrixLib.__file__)), False)}
    if args.baseline:
        builds["baseline"] = (os.path.abspath(args.baseline), True)
    # Both builds must make the same circuit for the timing to compare.
    seconds, sizes = alternate_rounds(CASES, builds, args.rounds, lambda case, build: measure(case, *build))
    print(f"OpenQASM.loads, {args.rounds} rounds, median [least, greatest] in seconds; "
          f"load average {os.getloadavg()[0]:.1f}, {time.strftime('%Y-%m-%d %H:%M')}")
    for case in CASES:
        line = f"{case:24s} " + "   ".join(f"{name} {spread(seconds[case, name], 4)}" for name in builds)
        if args.baseline:
            ratio = statistics.median(seconds[case, "baseline"]) / statistics.median(seconds[case, "tree"])
            line += f"   baseline/tree {ratio:.2f} (rounds {round_ratios(seconds[case, 'baseline'], seconds[case, 'tree'])})"
        print(f"{line}   instructions {sizes[case]}")
    if args.with_qiskit:
        from qiskit import qasm3

        start = time.perf_counter()
        qasm3.loads(program())
        print(f"qiskit.qasm3.loads, gate statements: {time.perf_counter() - start:.2f} s")


if __name__ == "__main__":
    main()
