"""Times the same circuits on ZentrixLib and on Qiskit Aer's matrix-product-state
method in one process and prints the time ratio (ours / Aer) for each.

    PYTHONPATH=build/dev python3 benchmarks/compare_with_aer_mps.py [--quick]

Needs qiskit-aer (requirements-dev.txt). Each timing is the best of a few
repetitions of a complete run (circuit already built, result read back).
"""
import argparse
import math
import random
import time

from qiskit import QuantumCircuit as QiskitCircuit
from qiskit_aer import AerSimulator

import ZentrixLib as zx


def build(n, ops, measure):
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n, n)
    for name, args in ops:
        getattr(ours, name)(*args)
        getattr(theirs, name)(*args)
    if measure:
        ours.measure(list(range(n)), list(range(n)))
        theirs.measure(list(range(n)), list(range(n)))
    return ours, theirs


def ghz_ops(n):
    return [("h", (0,))] + [("cx", (q, q + 1)) for q in range(n - 1)]


def qft_ops(n):
    ops = [("x", (q,)) for q in range(0, n, 3)]
    for target in range(n):
        ops.append(("h", (target,)))
        for control in range(target + 1, n):
            ops.append(("cp", (math.pi / 2 ** (control - target), control, target)))
    for q in range(n // 2):
        ops.append(("swap", (q, n - 1 - q)))
    return ops


def brickwork_ops(n, depth, seed):
    rng = random.Random(seed)
    ops = []
    for layer in range(depth):
        for q in range(n):
            ops.append(("ry", (rng.uniform(0, math.pi), q)))
            ops.append(("rz", (rng.uniform(0, 2 * math.pi), q)))
        for q in range(layer % 2, n - 1, 2):
            ops.append(("cx", (q, q + 1)))
    return ops


def best_time(run, repetitions):
    best = math.inf
    for _ in range(repetitions):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="smaller sizes, one repetition")
    options = parser.parse_args()
    repetitions = 1 if options.quick else 3
    scale = 0.5 if options.quick else 1.0

    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    # Without truncation threshold Aer keeps every singular value; the bond cap matches ours.
    cases = []
    for n in [int(w * scale) or 2 for w in (16, 32, 48)]:
        cases.append((f"GHZ {n} qubits, 1000 shots", n, ghz_ops(n), True, 1000, None))
    for n in [int(w * scale) or 2 for w in (8, 12, 16)]:
        cases.append((f"QFT {n} qubits, 1000 shots", n, qft_ops(n), True, 1000, None))
    for n in [int(w * scale) or 2 for w in (16, 24, 32)]:
        cases.append((f"brickwork {n} qubits x 20 layers bond<=64", n, brickwork_ops(n, 20, 7), True, 100, 64))
    n = int(20 * scale) or 2
    cases.append((f"sampling GHZ {n}, 100000 shots", n, ghz_ops(n), True, 100_000, None))

    print(f"{'circuit':40s} {'ZentrixLib s':>13s} {'Aer MPS s':>11s} {'ratio':>7s}")
    for title, n, ops, measure, shots, bond in cases:
        ours, theirs = build(n, ops, measure)
        run_options = {"shots": shots}
        aer_options = {"method": "matrix_product_state"}
        if bond is not None:
            run_options.update(performance="CUSTOM", threshold=bond)
            aer_options["matrix_product_state_max_bond_dimension"] = bond
        simulator = AerSimulator(**aer_options)
        compiled = theirs  # already in Aer's gate set

        def run_ours():
            backend.run(ours, **run_options).result().get_counts()

        def run_aer():
            simulator.run(compiled, shots=shots).result().get_counts()

        ours_time = best_time(run_ours, repetitions)
        aer_time = best_time(run_aer, repetitions)
        print(f"{title:40s} {ours_time:13.4f} {aer_time:11.4f} {ours_time / aer_time:7.2f}", flush=True)


if __name__ == "__main__":
    main()
