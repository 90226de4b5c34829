"""Times runs of two-qubit blocks made with `to_gate()` from circuits with and without a
global phase: each block is 4 x (ry, rz, cx) with random angles, the blocks on random
neighbouring pairs of a 12-qubit chain after an h on every qubit. A block's phase is a
scalar on its matrix, so both kinds should take the engine's one-step path alike.
Prints, per size (gates in all) and shot count, the least process time of the repeats
of each kind (after a warm-up run, the two kinds in turn), their ratio, and each run's
discarded weight.

    PYTHONPATH=build/dev taskset -c N python3 benchmarks/phased_block_run_benchmark.py
        [--gates 100 1000 10000 100000] [--shots 1 1000] [--repeats 5] [--phase 0.37]

Target: phased blocks within 5 % of the same blocks without a phase, with the same
discarded weight.
"""
import argparse
import math
import os
import random
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
import ZentrixLib as zx  # noqa: E402

QUBITS = 12
GATES_PER_BLOCK = 12


def block(rng, phase):
    body = zx.QuantumCircuit(2, 0, global_phase=phase)
    for _ in range(4):
        body.ry(rng.uniform(0, math.pi), 0)
        body.rz(rng.uniform(0, 2 * math.pi), 1)
        body.cx(0, 1)
    return body.to_gate()


def circuit_of(gates, phase, seed=5):
    rng = random.Random(seed)
    circuit = zx.QuantumCircuit(QUBITS, QUBITS)
    for q in range(QUBITS):
        circuit.h(q)
    for _ in range(max(1, gates // GATES_PER_BLOCK)):
        q = rng.randrange(QUBITS - 1)
        circuit.append(block(rng, phase), [q, q + 1])
    circuit.measure(list(range(QUBITS)), list(range(QUBITS)))
    return circuit


def least_times(backend, circuits, shots, repeats):
    """The least process time of each circuit's runs, taken in turn so that both meet the
    machine alike, and each run's discarded weight."""
    for circuit in circuits:
        backend.run(circuit, shots=shots).result()
    best, discarded = [math.inf] * len(circuits), [None] * len(circuits)
    for _ in range(repeats):
        for k, circuit in enumerate(circuits):
            start = time.process_time()
            result = backend.run(circuit, shots=shots).result()
            best[k] = min(best[k], time.process_time() - start)
            discarded[k] = result.get_discardedweight()
    return best, discarded


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gates", type=int, nargs="+", default=[100, 1000, 10000, 100000])
    parser.add_argument("--shots", type=int, nargs="+", default=[1, 1000])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--phase", type=float, default=0.37)
    args = parser.parse_args()

    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
    print(f"{'gates':>7} {'shots':>6} {'phase 0 s':>10} {'phased s':>10} {'ratio':>6} "
          f"{'discarded, phase 0':>19} {'phased':>10}")
    for gates in args.gates:
        plain, phased = circuit_of(gates, 0.0), circuit_of(gates, args.phase)
        for shots in args.shots:
            (plain_time, phased_time), (plain_discarded, phased_discarded) = least_times(
                backend, [plain, phased], shots, args.repeats)
            print(f"{gates:>7} {shots:>6} {plain_time:>10.4f} {phased_time:>10.4f} "
                  f"{phased_time / plain_time:>6.3f} {plain_discarded:>19.3e} {phased_discarded:>10.3e}",
                  flush=True)


if __name__ == "__main__":
    main()
