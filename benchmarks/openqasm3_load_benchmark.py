"""Time to load two OpenQASM 3 programs with OpenQASM.loads, through today's
statement reader and through the tree front end side by side in one run:
- a classical for loop of 10^5 passes of "acc = acc + i * 3 - 1;";
- 10^5 gate statements on 50 qubits, a third of them calls of a user-defined gate.
The front end is chosen by ZENTRIX_QASM3_FRONT_END, which loads reads at each
call; rounds alternate the two so that both see the same machine load, and the
table shows the median of the rounds. Run by hand, pinned to one free core:

    taskset -c 1 python3 benchmarks/openqasm3_load_benchmark.py [rounds]

--with-qiskit also times qiskit.qasm3.loads on the gate program once (minutes)."""
import os
import random
import statistics
import sys
import time

import ZentrixLib as zl

FRONT_ENDS = {"statement reader": "old", "tree": "tree"}

LOOP_PROGRAM = ("OPENQASM 3.0;\nqubit[1] q;\nint[64] acc = 0;\n"
                "for int i in [0:{last}] {{ acc = acc + i * 3 - 1; }}\n")


def program(statements=10 ** 5, width=50, seed=1):
    rng = random.Random(seed)
    lines = ['OPENQASM 3.0;\ninclude "stdgates.inc";\n', f"qubit[{width}] q;\n",
             "gate pair(a) x0, x1 { rx(a) x0; cx x0, x1; rz(a / 2) x1; }\n"]
    for n in range(statements):
        i, j = rng.sample(range(width), 2)
        if n % 3 == 0:
            lines.append(f"pair({rng.uniform(0, 3):.4f}) q[{i}], q[{j}];\n")
        elif n % 3 == 1:
            lines.append(f"cx q[{i}], q[{j}];\n")
        else:
            lines.append(f"rz({rng.uniform(0, 3):.4f}) q[{i}];\n")
    return "".join(lines)


def loop_program(passes=10 ** 5):
    return LOOP_PROGRAM.format(last=passes - 1)


def load_seconds(front_end, text):
    os.environ["ZENTRIX_QASM3_FRONT_END"] = front_end
    start = time.perf_counter()
    circuit = zl.OpenQASM().loads(text)
    return time.perf_counter() - start, circuit.size()


def main():
    rounds = int(next((a for a in sys.argv[1:] if a.isdigit()), 5))
    cases = {"for loop, 10^5 passes": loop_program(), "10^5 gate statements": program()}
    seconds = {(case, name): [] for case in cases for name in FRONT_ENDS}
    sizes = {}
    for _ in range(rounds):
        for case, text in cases.items():
            for name, front_end in FRONT_ENDS.items():
                elapsed, size = load_seconds(front_end, text)
                seconds[case, name].append(elapsed)
                # Both front ends must build the same circuit for the timing to compare.
                assert sizes.setdefault(case, size) == size, (case, name, size, sizes[case])
    os.environ.pop("ZENTRIX_QASM3_FRONT_END", None)
    print(f"OpenQASM.loads, median of {rounds} rounds (seconds)")
    print(f"{'program':24s} {'reader':>10s} {'tree':>10s} {'reader/tree':>12s} {'instructions':>13s}")
    for case in cases:
        reader = statistics.median(seconds[case, "statement reader"])
        tree = statistics.median(seconds[case, "tree"])
        print(f"{case:24s} {reader:10.4f} {tree:10.4f} {reader / tree:12.2f} {sizes[case]:13d}")
    if "--with-qiskit" in sys.argv:
        from qiskit import qasm3

        start = time.perf_counter()
        qasm3.loads(cases["10^5 gate statements"])
        print(f"qiskit.qasm3.loads, gate statements: {time.perf_counter() - start:.2f} s")


if __name__ == "__main__":
    main()
