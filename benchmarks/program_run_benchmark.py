"""Shots per second of an OpenQASM program run: teleport.qasm (whose corrections
read measured bits) run by BackendV2.run on the calling thread (max_threads=1)
and spread over QASM shot workers (the default max_threads), side by side with
Qiskit Aer running the same program read by qiskit.qasm3.loads on one thread.
Rounds alternate the libraries so that both see the same machine load.

    python3 benchmarks/program_run_benchmark.py [shots] [rounds] [--baseline PATH]

--baseline PATH adds the calling-thread rate of the module in PATH (for example
the one built from commit 8edba38, before the old reader was deleted), run with
its old reader in a subprocess of its own in every round.
"""
import argparse
import os
import pathlib
import re
import statistics
import subprocess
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


def baseline_rate(path, shots):
    """The calling-thread rate of the module in path, with its old reader, in a process of its own."""
    environment = dict(os.environ, PYTHONPATH=str(path), ZENTRIX_QASM3_FRONT_END="old")
    output = subprocess.run([sys.executable, __file__, str(shots), "--measure-calling-thread"], env=environment,
                            check=True, capture_output=True, text=True).stdout
    return float(output.split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shots", nargs="?", type=int, default=10000)
    parser.add_argument("rounds", nargs="?", type=int, default=3)
    parser.add_argument("--baseline", type=pathlib.Path, help="folder of the module to compare with")
    parser.add_argument("--measure-calling-thread", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    shots, rounds = args.shots, args.rounds
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    if args.measure_calling_thread:
        print(ours(backend, shots, max_threads=1))
        return
    aer = aer_runner()
    rates = {"ours, calling thread": [], "ours, shot workers": [], "baseline, calling thread": [],
             "Aer, one thread": []}
    for _ in range(rounds):
        rates["ours, calling thread"].append(ours(backend, shots, max_threads=1))
        rates["ours, shot workers"].append(ours(backend, shots))
        if args.baseline:
            rates["baseline, calling thread"].append(baseline_rate(args.baseline, shots))
        if aer:
            rates["Aer, one thread"].append(aer(shots))
    print(f"{PROGRAM.name}, {shots} shots, median of {rounds} rounds")
    for name, values in rates.items():
        if values:
            print(f"  {name:24s} {statistics.median(values):10.1f} shots/s")
    if aer:
        ratio = statistics.median(rates["ours, calling thread"]) / statistics.median(rates["Aer, one thread"])
        print(f"  ours / Aer, one thread each: {ratio:.2f}")


if __name__ == "__main__":
    main()
