"""Shots per second of OpenQASM program runs: teleport.qasm (whose corrections
read measured bits) and rus.qasm (a while loop on measured bits around a
subroutine, repeated until it succeeds), run by BackendV2.run on the calling
thread (max_threads=1) and spread over QASM shot workers (the default
max_threads), side by side with Qiskit Aer running the same program on one
thread: teleport.qasm read by qiskit.qasm3.loads, rus.qasm built with Qiskit's
while_loop (its importer reads neither subroutines nor that loop's condition).
Rounds alternate the libraries so that both see the same machine load; each
program's ratio (ours / Aer, one thread each) is printed beside the others.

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

EXAMPLES = pathlib.Path(__file__).resolve().parents[1] / "tests/data/corpus/openqasm3-examples"
PROGRAMS = {"teleport.qasm": EXAMPLES / "teleport.qasm", "rus.qasm": EXAMPLES / "rus.qasm"}
PROGRAM = PROGRAMS["teleport.qasm"]


def ours(backend, shots, program=PROGRAM, **options):
    start = time.perf_counter()
    job = backend.run(str(program), shots=shots, **options)
    elapsed = time.perf_counter() - start
    assert job.status() == zl.JobStatus.DONE, job.status()
    assert sum(job.result().get_counts().values()) == shots
    return shots / elapsed


def repeat_until_success_circuit():
    """rus.qasm as Qiskit builds it: the flags start as "11", so the loop runs at least once."""
    import math

    from qiskit import ClassicalRegister, QuantumCircuit, QuantumRegister
    from qiskit.circuit.classical import expr

    psi, anc = QuantumRegister(1), QuantumRegister(2)
    flags, out = ClassicalRegister(2), ClassicalRegister(1)
    circuit = QuantumCircuit(psi, anc, flags, out)
    circuit.reset(psi)
    circuit.h(psi)
    circuit.x(anc[0])
    circuit.measure(anc[0], flags[0])
    circuit.measure(anc[0], flags[1])
    circuit.reset(anc[0])
    with circuit.while_loop(expr.not_equal(flags, 0)):
        circuit.reset(anc)
        circuit.h(anc)
        circuit.ccx(anc[0], anc[1], psi[0])
        circuit.s(psi)
        circuit.ccx(anc[0], anc[1], psi[0])
        circuit.z(psi)
        circuit.h(anc)
        circuit.measure(anc, flags)
    # The program's arccos(3 / 5) divides two integers, so its argument is 0.
    circuit.rz(math.pi - math.acos(3 // 5), psi)
    circuit.h(psi)
    circuit.measure(psi, out)
    return circuit


def aer_runner(program=PROGRAM):
    try:
        import qiskit
        import qiskit.qasm3
        from qiskit_aer import AerSimulator
    except ImportError:
        return None
    simulator = AerSimulator(max_parallel_threads=1, max_parallel_shots=1, max_parallel_experiments=1)
    if program.name == "rus.qasm":
        circuit = qiskit.transpile(repeat_until_success_circuit(), simulator)
    else:
        # Qiskit's importer takes a single bit's condition only as a bool: the same
        # program with "c0 == true" for "c0 == 1".
        text = re.sub(r"\b(c[0-9]) *== *1\b", r"\1 == true", program.read_text())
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
    print(f"{shots} shots, median of {rounds} rounds, load average {os.getloadavg()[0]:.1f}")
    ratios = {}
    for name, program in PROGRAMS.items():
        aer = aer_runner(program)
        rates = {"ours, calling thread": [], "ours, shot workers": [], "baseline, calling thread": [],
                 "Aer, one thread": []}
        for _ in range(rounds):
            rates["ours, calling thread"].append(ours(backend, shots, program, max_threads=1))
            rates["ours, shot workers"].append(ours(backend, shots, program))
            if args.baseline and program == PROGRAM:
                rates["baseline, calling thread"].append(baseline_rate(args.baseline, shots))
            if aer:
                rates["Aer, one thread"].append(aer(shots))
        print(name)
        for label, values in rates.items():
            if values:
                print(f"  {label:24s} {statistics.median(values):10.1f} shots/s")
        if aer:
            ratios[name] = statistics.median(rates["ours, calling thread"]) / statistics.median(rates["Aer, one thread"])
    if ratios:
        print("ours / Aer shot rate, one thread each: " + ", ".join(f"{name} {r:.2f}" for name, r in ratios.items()))


if __name__ == "__main__":
    main()
