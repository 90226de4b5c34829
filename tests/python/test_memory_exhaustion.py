"""Memory that runs out in a circuit method or a run, its shot workers and its queue
worker included, reaches Python as MemoryError (a queued job ends in ERROR), and the
process goes on: the next run in it works. Each case runs in a child process under a
3 GB address-space limit."""
import subprocess
import sys
import textwrap

import pytest

CHILD = textwrap.dedent("""
    import resource, sys, warnings
    import ZentrixLib as zx
    warnings.simplefilter("ignore")
    resource.setrlimit(resource.RLIMIT_AS, (3 << 30, resource.getrlimit(resource.RLIMIT_AS)[1]))
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")

    def wide(qubits):
        # A register circuit has no qubit bound: its zero state alone outgrows the limit.
        circuit = zx.QuantumCircuit(zx.QuantumRegister(qubits), zx.ClassicalRegister(2))
        circuit.h(0)
        circuit.measure(0, 0)
        circuit.h(0)
        circuit.measure(0, 1)
        return circuit

    def circuit_method():
        circuit = zx.QuantumCircuit(zx.QuantumRegister(30_000_000), zx.ClassicalRegister(1))
        circuit.h(list(range(30_000_000)))

    def run(mode, qubits, shots):
        job = backend.run(wide(qubits), shots=shots, mode=mode)
        job.wait_for_final_state(wait=0.01)
        return "%s %s" % (job.status().name, job.result().success)

    cases = {
        "circuit method": circuit_method,
        "run": lambda: run("sync", 30_000_000, 1),
        "queued run": lambda: run("async", 30_000_000, 1),
        "shot workers": lambda: run("sync", 8_000_000, 50),
    }
    try:
        print(cases[sys.argv[1]]())
    except MemoryError:
        print("MemoryError")
    bell = zx.QuantumCircuit(2, 2)
    bell.h(0)
    bell.cx(0, 1)
    bell.measure([0, 1], [0, 1])
    print(sorted(backend.run(bell, shots=100).result().get_counts()))
""")


@pytest.mark.parametrize("case, outcome", [
    ("circuit method", "MemoryError"),
    ("run", "MemoryError"),
    ("queued run", "ERROR False"),
    ("shot workers", "MemoryError"),
])
def test_exhausted_memory_is_reported_and_the_process_goes_on(case, outcome):
    child = subprocess.run([sys.executable, "-c", CHILD, case], capture_output=True, text=True, timeout=180)
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.split("\n")[:-1] == [outcome, "['00', '11']"], child.stdout + child.stderr[-2000:]
