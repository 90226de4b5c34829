"""Shots per second of an OpenQASM program run: teleport.qasm (whose corrections
read measured bits) run by BackendV2.run on the calling thread (max_threads=1)
and spread over QASM shot workers (the default max_threads), side by side with
Qiskit Aer running the same program read by qiskit.qasm3.loads on one thread.
Rounds alternate the libraries so that both see the same machine load.

    python3 benchmarks/program_run_benchmark.py [shots] [rounds]
"""
import pathlib
import re
import statistics
import sys
import time

import ZentrixLib as zl

PROGRAM = pathlib.Path(__file__).resolve().parents[1] / "tests/data/corpus/openqasm3-examples/teleport.qasm"


def ours(backend, shots, **options):
    start = time.perf_counter()
    job = backend.run(str(PROGRAM), shots=shots, **options)
    elapsed = time.perf_counter() - start
    assert job.status() == zl.JobStatus.DONE, job.status()
    assert sum(job.result().get_counts().values()) == shots
    return shots / elapsed


def aer_runner():
    try:
        import qiskit
        import qiskit.qasm3
        from qiskit_aer import AerSimulator
    except ImportError:
        return None
    # Qiskit's importer takes a single bit's condition only as a bool: the same
    # program with "c0 == true" for "c0 == 1".
    text = re.sub(r"\b(c[0-9]) *== *1\b", r"\1 == true", PROGRAM.read_text())
    simulator = AerSimulator(max_parallel_threads=1, max_parallel_shots=1, max_parallel_experiments=1)
    # The program's own gate (post) becomes Aer's instructions once, outside the timing.
    circuit = qiskit.transpile(qiskit.qasm3.loads(text), simulator)

    def run(shots):
        start = time.perf_counter()
        result = simulator.run(circuit, shots=shots).result()
        elapsed = time.perf_counter() - start
        assert sum(result.get_counts().values()) == shots
        return shots / elapsed

    return run


def main():
    shots = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    aer = aer_runner()
    rates = {"ours, calling thread": [], "ours, shot workers": [], "Aer, one thread": []}
    for _ in range(rounds):
        rates["ours, calling thread"].append(ours(backend, shots, max_threads=1))
        rates["ours, shot workers"].append(ours(backend, shots))
        if aer:
            rates["Aer, one thread"].append(aer(shots))
    print(f"{PROGRAM.name}, {shots} shots, median of {rounds} rounds")
    for name, values in rates.items():
        if values:
            print(f"  {name:22s} {statistics.median(values):10.1f} shots/s")
    if aer:
        ratio = statistics.median(rates["ours, calling thread"]) / statistics.median(rates["Aer, one thread"])
        print(f"  ours / Aer, one thread each: {ratio:.2f}")


if __name__ == "__main__":
    main()
