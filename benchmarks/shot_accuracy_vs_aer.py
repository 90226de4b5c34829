"""Accuracy of truncated runs beside Qiskit Aer's matrix_product_state method at the
same bond cap, on brickwork circuits (rz.ry.rz on every qubit, then cx on alternating
pairs, per layer), one thread each. Per case it prints the summed |<Z> - exact| over
the qubits of the single-qubit readouts (ours: get_pauliexpectationvalue after a run
of one shot; Aer: save_expectation_value) and of the shots (every qubit measured),
each pair's ratio (ours / Aer), whether our readouts are equal after runs of 1, 2 and
1,000 shots, the chi-square of our shots' <Z> against our readouts beside its 99.9 %
bound, and the time of the shots of each. The exact values are Aer's at a cap the
depth never reaches.

    PYTHONPATH=build/dev taskset -c 3 python3 benchmarks/shot_accuracy_vs_aer.py [shots] [--cases 36x16:16,...]
"""
import argparse
import math
import random
import time

import numpy as np
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Pauli
from qiskit_aer import AerSimulator
from scipy.stats import chi2

import ZentrixLib as zl

CASES = "36x16:16,48x16:16,36x16:32"


def brickwork(n, depth, seed):
    rng = random.Random(seed)
    ops = []
    for layer in range(depth):
        for q in range(n):
            for name in ("rz", "ry", "rz"):
                ops.append((name, (rng.uniform(0, 2 * math.pi), q)))
        ops += [("cx", (q, q + 1)) for q in range(layer % 2, n - 1, 2)]
    return ops


def z_of_counts(counts, n):
    z = np.zeros(n)
    for key, count in counts.items():
        key = key.replace(" ", "")
        z += count * np.array([1 - 2 * int(key[-1 - q]) for q in range(n)])
    return z / sum(counts.values())


def aer(n, ops, cap, shots=None):
    circuit = QiskitCircuit(n, n)
    for name, args in ops:
        getattr(circuit, name)(*args)
    simulator = AerSimulator(method="matrix_product_state", matrix_product_state_max_bond_dimension=cap,
                             matrix_product_state_truncation_threshold=1e-16, max_parallel_threads=1)
    if shots is None:
        for q in range(n):
            circuit.save_expectation_value(Pauli("Z"), [q], label=f"z{q}")
        data = simulator.run(circuit, shots=1).result().data()
        return np.array([data[f"z{q}"] for q in range(n)]), 0.0
    circuit.measure(range(n), range(n))
    start = time.perf_counter()
    counts = simulator.run(circuit, shots=shots).result().get_counts()
    return z_of_counts(counts, n), time.perf_counter() - start


def ours(backend, n, ops, cap, shots, measured):
    circuit = zl.QuantumCircuit(n, n)
    for name, args in ops:
        getattr(circuit, name)(*args)
    if measured:
        circuit.measure(list(range(n)), list(range(n)))
    start = time.perf_counter()
    result = backend.run(circuit, precision="double", performance="Custom", threshold=cap, shots=shots).result()
    seconds = time.perf_counter() - start
    if measured:
        return z_of_counts(result.get_counts(), n), seconds
    return np.array([result.get_pauliexpectationvalue("Z", [q], 0, 0).real for q in range(n)]), seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shots", nargs="?", type=int, default=100000)
    parser.add_argument("--cases", default=CASES, help="n x depth : cap, comma separated")
    parser.add_argument("--seed", type=int, default=3)
    args = parser.parse_args()
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    print(f"{args.shots} shots; summed |<Z> - exact| over the qubits")
    print(f"{'case':16s} {'readouts ours/Aer':>24s} {'shots ours/Aer':>24s} {'equal':>6s} "
          f"{'chi2 vs readouts':>18s} {'shot s ours/Aer':>24s}")
    for case in args.cases.split(","):
        shape, cap = case.split(":")
        n, depth = (int(v) for v in shape.split("x"))
        cap = int(cap)
        ops = brickwork(n, depth, args.seed)
        exact, _ = aer(n, ops, 2 ** (depth // 2 + 1))
        aer_readouts, _ = aer(n, ops, cap)
        aer_shots, aer_seconds = aer(n, ops, cap, args.shots)
        readouts = [ours(backend, n, ops, cap, shots, False)[0] for shots in (1, 2, 1000)]
        our_shots, our_seconds = ours(backend, n, ops, cap, args.shots, True)
        equal = all(np.array_equal(readouts[0], r) for r in readouts[1:])
        errors = [np.abs(v - exact).sum() for v in (readouts[0], aer_readouts, our_shots, aer_shots)]
        variance = np.maximum(1 - readouts[0] ** 2, 1e-12) / args.shots
        statistic = float(np.sum((our_shots - readouts[0]) ** 2 / variance))
        print(f"{case:16s} {errors[0]:7.3f} {errors[1]:7.3f} {errors[0] / errors[1]:6.2f}   "
              f"{errors[2]:7.3f} {errors[3]:7.3f} {errors[2] / errors[3]:6.2f}   {'yes' if equal else 'NO':>5s} "
              f"{statistic:8.1f} ({chi2.ppf(0.999, n):5.1f})  "
              f"{our_seconds:7.2f} {aer_seconds:7.2f} {our_seconds / aer_seconds:6.3f}", flush=True)


if __name__ == "__main__":
    main()
