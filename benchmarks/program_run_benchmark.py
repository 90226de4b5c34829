"""Shots per second of an OpenQASM program run: teleport.qasm (whose corrections
read measured bits) run by BackendV2.run for 1000 shots on the calling thread
(max_threads=1) and spread over QASM shot workers (the default max_threads)."""
import pathlib
import sys
import time

import ZentrixLib as zl

PROGRAM = pathlib.Path(__file__).resolve().parents[1] / "tests/data/corpus/openqasm3-examples/teleport.qasm"


def shots_per_second(backend, shots, **options):
    start = time.perf_counter()
    job = backend.run(str(PROGRAM), shots=shots, **options)
    elapsed = time.perf_counter() - start
    assert job.status() == zl.JobStatus.DONE, job.status()
    return shots / elapsed


def main():
    shots = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    print(f"{PROGRAM.name}, {shots} shots")
    print(f"  calling thread: {shots_per_second(backend, shots, max_threads=1):10.1f} shots/s")
    print(f"  shot workers:   {shots_per_second(backend, shots):10.1f} shots/s")


if __name__ == "__main__":
    main()
