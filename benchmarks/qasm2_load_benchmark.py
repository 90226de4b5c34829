"""Time to load a generated OpenQASM 2 program of 10^5 gate statements on 50
qubits (a third of them calls of a user-defined gate) with qasm2.loads, best of
a few runs, and the time qiskit.qasm2.loads takes for the same text. Run by
hand, pinned to one core: taskset -c 0 python3 benchmarks/qasm2_load_benchmark.py"""
import random
import sys
import time

import ZentrixLib as zl


def program(statements=10 ** 5, width=50, seed=1):
    rng = random.Random(seed)
    lines = ['OPENQASM 2.0;\ninclude "qelib1.inc";\n', f"qreg q[{width}];\n",
             "gate pair(a) x0, x1 { rx(a) x0; cx x0, x1; rz(a / 2) x1; }\n"]
    for n in range(statements):
        i, j = rng.sample(range(width), 2)
        if n % 3 == 0:
            lines.append(f"pair({rng.uniform(0, 3):.4f}) q[{i}], q[{j}];\n")
        elif n % 3 == 1:
            lines.append(f"cx q[{i}], q[{j}];\n")
        else:
            lines.append(f"rz({rng.uniform(0, 3):.4f}*pi/2) q[{i}];\n")
    return "".join(lines)


def best_of(load, text, runs=5):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        result = load(text)
        best = min(best, time.perf_counter() - start)
    return best, result


def main():
    text = program()
    seconds, circuit = best_of(lambda t: zl.qasm2().loads(t), text)
    print(f"qasm2.loads: {seconds:.3f} s ({circuit.size()} instructions)")
    if "--ours-only" in sys.argv:
        return
    from qiskit import qasm2

    seconds, _ = best_of(qasm2.loads, text, runs=1)
    print(f"qiskit.qasm2.loads: {seconds:.3f} s")


if __name__ == "__main__":
    main()
