"""Time to load the program of openqasm3_load_benchmark.py (10^5 gate
statements on 50 qubits, a third of them calls of a user-defined gate) written
as OpenQASM 2 with qasm2.loads, best of a few runs, and the time
qiskit.qasm2.loads takes for the same text. Run by hand, pinned to one core:
taskset -c 0 python3 benchmarks/qasm2_load_benchmark.py"""
import sys
import time

import ZentrixLib as zl

from openqasm3_load_benchmark import program as openqasm3_program


def program():
    # The statements are OpenQASM 2 as they stand; only the header and the register differ.
    text = openqasm3_program()
    text = text.replace('OPENQASM 3.0;\ninclude "stdgates.inc";\n', 'OPENQASM 2.0;\ninclude "qelib1.inc";\n', 1)
    return text.replace("qubit[50] q;", "qreg q[50];", 1)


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
