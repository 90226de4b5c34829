"""Time to load the program of openqasm3_load_benchmark.py (10^5 gate
statements on 50 qubits, a third of them calls of a user-defined gate) written
as OpenQASM 2 with qasm2.loads, best of a few runs, and the time
qiskit.qasm2.loads takes for the same text. Run by hand, pinned to one core:
taskset -c 0 python3 benchmarks/qasm2_load_benchmark.py

--large loads a text of 10^6 gate lines on 50 qubits instead (about 21 MB: a
random mix of rz, cx, h and u3 lines, every third line a call of a
user-defined gate), once each, with the peak memory of the process."""
import resource
import sys
import time

import ZentrixLib as zl

from openqasm3_load_benchmark import program as openqasm3_program


def program(text=None):
    # The statements are OpenQASM 2 as they stand; only the header and the register differ.
    text = text or openqasm3_program()
    text = text.replace('OPENQASM 3.0;\ninclude "stdgates.inc";\n', 'OPENQASM 2.0;\ninclude "qelib1.inc";\n', 1)
    return text.replace("qubit[50] q;", "qreg q[50];", 1)


def large_program(lines=10 ** 6):
    return program(openqasm3_program(lines, mixed=True))


def best_of(load, text, runs=5):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        result = load(text)
        best = min(best, time.perf_counter() - start)
    return best, result


def peak_megabytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024


def main():
    large = "--large" in sys.argv
    text = large_program() if large else program()
    seconds, circuit = best_of(lambda t: zl.qasm2().loads(t), text, runs=1 if large else 5)
    print(f"qasm2.loads: {seconds:.3f} s ({circuit.size()} instructions, {len(text) >> 20} MiB of text, "
          f"peak {peak_megabytes()} MB)")
    if "--ours-only" in sys.argv:
        return
    from qiskit import qasm2

    seconds, _ = best_of(qasm2.loads, text, runs=1)
    print(f"qiskit.qasm2.loads: {seconds:.3f} s")


if __name__ == "__main__":
    main()
