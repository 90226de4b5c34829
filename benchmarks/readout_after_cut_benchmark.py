"""Times a single-qubit readout after a run cut at the bond cap against the run itself:
a random brickwork circuit (each layer rx and rz with random angles on every qubit, then cx
on alternating pairs), double precision, one thread, run at a cap that cuts it; then one
get_probabilities and one get_pauliexpectationvalue of one qubit. Prints per repeat the run's
time, each readout's time and their share of the run, then the medians.

    PYTHONPATH=build/dev taskset -c N python3 benchmarks/readout_after_cut_benchmark.py [--qubits 100]
        [--depth 20] [--cap 64] [--repeats 5]

Target: a readout after the cut costs under 5 % of the run (it reads one site and its bonds,
as on a chain never cut).
"""
import argparse
import math
import os
import random
import statistics
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
import ZentrixLib as zx  # noqa: E402


def brickwork(n, depth, seed):
    rng = random.Random(seed)
    circuit = zx.QuantumCircuit(n, n)
    for layer in range(depth):
        for q in range(n):
            circuit.rx(rng.uniform(0, 2 * math.pi), q)
            circuit.rz(rng.uniform(0, 2 * math.pi), q)
        for q in range(layer % 2, n - 1, 2):
            circuit.cx(q, q + 1)
    return circuit


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--qubits", type=int, default=100)
    parser.add_argument("--depth", type=int, default=20)
    parser.add_argument("--cap", type=int, default=64)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--qubit", type=int, default=1, help="the qubit read")
    args = parser.parse_args()

    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    circuit = brickwork(args.qubits, args.depth, seed=1)
    rows = []
    for repeat in range(args.repeats):
        start = time.perf_counter()
        result = backend.run(circuit, precision="double", performance="Custom", threshold=args.cap,
                             max_threads=1).result()
        run = time.perf_counter() - start
        start = time.perf_counter()
        result.get_probabilities(qubits_list=[args.qubit])
        probabilities = time.perf_counter() - start
        start = time.perf_counter()
        result.get_pauliexpectationvalue("Z", [args.qubit], 0, 0)
        expectation = time.perf_counter() - start
        rows.append((run, probabilities, expectation))
        print(f"repeat {repeat}: run {run:.3f} s, probabilities {probabilities * 1e3:.3f} ms "
              f"({100 * probabilities / run:.3f} %), expectation {expectation * 1e3:.3f} ms "
              f"({100 * expectation / run:.3f} %), discarded weight {result.get_discardedweight():.4f}")
    run, probabilities, expectation = (statistics.median(column) for column in zip(*rows))
    print(f"median: run {run:.3f} s, probabilities {probabilities * 1e3:.3f} ms ({100 * probabilities / run:.3f} %), "
          f"expectation {expectation * 1e3:.3f} ms ({100 * expectation / run:.3f} %)")


if __name__ == "__main__":
    main()
