"""Multi-controlled gates on many controls are kept as what makes them: adding one
is quick and small, a run applies it in one step, and reading its gates is refused
with a numbered MemoryError before they would pass the instruction budget."""
import subprocess
import sys
import textwrap
import time

import pytest

import ZentrixLib as zl

BUDGET_REFUSAL = "Error E3: Insufficient memory."


def wide_x(kind, controls):
    """The gate X (up to a phase) on the last qubit, controlled by all the others, and the
    CPU seconds the calling thread took to add it."""
    width = controls + 1
    circuit = zl.QuantumCircuit(width, width)
    # Control 0 in superposition, the others 1: the target follows control 0.
    circuit.h(0)
    for q in range(1, controls):
        circuit.x(q)
    start = time.thread_time()
    if kind == "mcx":
        circuit.mcx(list(range(controls)), controls)
    elif kind == "mcrx":
        circuit.mcrx(3.141592653589793, list(range(controls)), controls)
    else:
        source = zl.QuantumCircuit(1)
        source.x(0)
        circuit = circuit.compose(source.control(controls), qubits=list(range(width)))
    return circuit, time.thread_time() - start


@pytest.mark.parametrize("kind", ["mcx", "mcrx", "control"])
def test_thirty_controls_are_added_at_once_and_run_in_one_step(kind):
    controls = 30
    circuit, seconds = wide_x(kind, controls)
    assert seconds < 1.0
    circuit.measure(list(range(controls + 1)), list(range(controls + 1)))
    backend = zl.ZentrixProvider().get_backend()
    counts = backend.run(circuit, shots=200).result().get_counts()
    # Bit strings read from the last qubit down: the target leads, control 0 ends them.
    middle = "1" * (controls - 1)
    assert set(counts) == {"0" + middle + "0", "1" + middle + "1"}, counts
    assert sum(counts.values()) == 200 and min(counts.values()) > 50


CHILD = textwrap.dedent("""
    import resource, sys
    resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))
    import ZentrixLib as zl
    kind = sys.argv[1]
    circuit = zl.QuantumCircuit(23, 23)
    for q in range(22):
        circuit.x(q)
    if kind == "mcx":
        circuit.mcx(list(range(22)), 22)
    else:
        source = zl.QuantumCircuit(1)
        source.x(0)
        circuit = circuit.compose(source.control(22), qubits=list(range(23)))
    for read in ("size", "qasm3", "count_ops"):
        try:
            getattr(circuit, read)()
            print(read, "read")
        except MemoryError as error:
            print(read, "refused", error)
    circuit.measure(list(range(23)), list(range(23)))
    print("counts", zl.ZentrixProvider().get_backend().run(circuit, shots=5).result().get_counts())
""")


@pytest.mark.parametrize("kind", ["mcx", "control"])
def test_reading_more_gates_than_the_budget_is_refused_and_the_process_goes_on(kind):
    child = subprocess.run([sys.executable, "-c", CHILD, kind], capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr
    lines = child.stdout.splitlines()
    for read in ("size", "qasm3", "count_ops"):
        assert f"{read} refused {BUDGET_REFUSAL}" in lines, child.stdout
    assert f"counts {{'{'1' * 23}': 5}}" in lines, child.stdout


def test_gates_within_the_budget_are_made_where_they_are_read():
    circuit = zl.QuantumCircuit(8, 0)
    circuit.mcx(list(range(7)), 7)
    circuit.mcu3(0.1, 0.2, 0.3, [0, 2, 4], 6)
    # h, the cu1 walk of 7 controls, h; and three walks of 3 controls.
    assert circuit.size() == 2 + (2**8 - 3) + 3 * (2**4 - 3)
    assert circuit.count_ops() == {"h": 2, "cu1": 2**7 - 1, "cx": 2**7 - 2 + 3 * (2**3 - 2), "cp": 2 * (2**3 - 1),
                                   "cu": 2**3 - 1}
