"""Times the later shots of a circuit that begins with a reset or a measurement: a brickwork
(each layer ry and rz with random angles on every qubit, then cx on alternating pairs) after
`reset(0)`, `measure(0, n)` or nothing, every qubit measured at the end, run at a bond cap.
Prints, per start and shot count, the shortest time of the repeats (after a warm-up run) and its
ratio to one shot.

    PYTHONPATH=build/dev taskset -c N python3 benchmarks/leading_reset_shots_benchmark.py [--qubits 24]
        [--depth 8] [--cap 64] [--shots 1 16 1000] [--repeats 3]

Target: the first instruction makes no difference; 16 shots cost at most twice one shot.
"""
import argparse
import math
import os
import random
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")
import ZentrixLib as zx  # noqa: E402


def circuit_with(first, n, depth, seed):
    rng = random.Random(seed)
    circuit = zx.QuantumCircuit(n, n + 1)
    if first == "reset":
        circuit.reset(0)
    elif first == "measure":
        circuit.measure(0, n)
    for layer in range(depth):
        for q in range(n):
            circuit.ry(rng.uniform(0, math.pi), q)
            circuit.rz(rng.uniform(0, 2 * math.pi), q)
        for q in range(layer % 2, n - 1, 2):
            circuit.cx(q, q + 1)
    circuit.measure(list(range(n)), list(range(n)))
    return circuit


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--qubits", type=int, default=24)
    parser.add_argument("--depth", type=int, default=8)
    parser.add_argument("--cap", type=int, default=64)
    parser.add_argument("--shots", type=int, nargs="+", default=[1, 16, 1000])
    parser.add_argument("--repeats", type=int, default=7)
    args = parser.parse_args()

    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
    for first in ("nothing", "reset", "measure"):
        circuit = circuit_with(first, args.qubits, args.depth, seed=2)
        one = None
        backend.run(circuit, performance="Custom", threshold=args.cap).result()
        for shots in args.shots:
            times = []
            for _ in range(args.repeats):
                start = time.perf_counter()
                backend.run(circuit, performance="Custom", threshold=args.cap, shots=shots).result()
                times.append(time.perf_counter() - start)
            shortest = min(times)
            one = one or shortest
            print(f"{first:>8} first, {shots:>5} shots: {shortest:.4f} s ({shortest / one:.2f} x one shot)")


if __name__ == "__main__":
    main()
