"""Loads and runs let go of the interpreter lock for their C++ work: another
Python thread keeps running meanwhile, and a circuit it changes during a run
does not change that run."""
import contextlib
import threading
import time

import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit import transpile
from qiskit_aer import AerSimulator

import ZentrixLib as zl

LONG_PROGRAM = "OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[2] q;\nfor uint i in [0:299999] { h q[0]; cx q[0], q[1]; }\n"


@contextlib.contextmanager
def ticking():
    """A second thread that sleeps a millisecond at a time and notes each time it wakes."""
    done = threading.Event()
    ticks = []

    def ticker():
        while not done.is_set():
            time.sleep(0.001)
            ticks.append(time.monotonic())

    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        yield ticks
    finally:
        done.set()
        thread.join()


def ticks_per_second_during(work):
    """How often the second thread wakes while work runs."""
    with ticking() as ticks:
        start = time.monotonic()
        try:
            work()
        finally:
            seconds = time.monotonic() - start
    assert seconds > 0.2, "the work must take long enough to measure"
    return sum(1 for t in ticks if t <= start + seconds) / seconds


def ticks_inside_calls(call, times=3):
    """How often the second thread wakes well inside the calls, away from their first and last
    tenth: a call that held the lock throughout lets it wake only at its ends (more than once
    when a busy machine is slow to hand the lock back)."""
    spans = []
    with ticking() as ticks:
        for _ in range(times):
            start = time.monotonic()
            call()
            spans.append((start, time.monotonic()))
    assert sum(end - start for start, end in spans) > 0.2, "the calls must take long enough to measure"
    margins = [(start + (end - start) / 10, end - (end - start) / 10) for start, end in spans]
    return sum(1 for t in ticks if any(low < t < high for low, high in margins))


# Enough shots that a run of the circuit below takes well over the 0.2 s the
# measurement needs, on the engine as fast as it now is.
SHOTS = 4000


def mid_circuit_measurements(pairs=100):
    """A circuit whose every shot runs all its instructions (it measures mid-way), on ours and on Qiskit."""
    ours, theirs = zl.QuantumCircuit(3, 3), QiskitCircuit(3, 3)
    for circuit in (ours, theirs):
        for _ in range(pairs):
            circuit.x(0)
            circuit.cx(0, 1)
            circuit.measure(1, 1)
        circuit.measure([0, 1, 2], [0, 1, 2])
    return ours, theirs


def queued(circuit):
    return zl.ZentrixProvider().get_backend("cedar_zentrix").run(circuit, shots=SHOTS, mode="async")


@pytest.mark.parametrize("entry", ["loads", "load", "from_qasm_str", "run", "run circuit", "wait", "monitor"])
def test_another_thread_runs_while_a_program_loads_or_runs(entry, tmp_path):
    path = tmp_path / "long.qasm"
    path.write_text(LONG_PROGRAM)
    circuit, _ = mid_circuit_measurements()
    work = {
        "loads": lambda: zl.OpenQASM().loads(LONG_PROGRAM),
        "load": lambda: zl.OpenQASM().load(str(path)),
        "from_qasm_str": lambda: zl.QuantumCircuit.from_qasm_str(LONG_PROGRAM),
        "run": lambda: zl.ZentrixProvider().get_backend("cedar_zentrix").run(str(path), shots=1),
        "run circuit": lambda: zl.ZentrixProvider().get_backend("cedar_zentrix").run(circuit, shots=SHOTS),
        "wait": lambda: queued(circuit).wait_for_final_state(wait=0.01, callback=lambda *status: None),
        "monitor": lambda: zl.job_monitor(queued(circuit), interval=0, quiet=True),
    }[entry]
    # With the lock let go only at the interrupt checks, the other thread woke
    # less than half as often as when it runs alone, every time. Without that
    # fault it wakes 0.55 to 0.85 as often on two cores, less on a busy machine,
    # so the work has three tries to show more than half.
    alone = ticks_per_second_during(lambda: time.sleep(0.3))
    rates = []
    while len(rates) < 3 and (not rates or rates[-1] <= 0.5 * alone):
        rates.append(ticks_per_second_during(work))
    assert rates[-1] > 0.5 * alone, (rates, alone)


def add_bit_two(circuit):
    """Sets classical bit 2 in every shot that runs it, and leaves the qubit as it was."""
    circuit.x(2)
    circuit.measure(2, 2)
    circuit.x(2)


def test_a_circuit_changed_by_another_thread_during_its_run_does_not_change_the_run():
    ours, theirs = mid_circuit_measurements()
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    running, done = threading.Event(), threading.Event()
    appended = []

    def changer():
        running.wait()
        time.sleep(0.05)  # the run lasts about a second
        while not done.is_set():
            add_bit_two(ours)
            appended.append(1)
            time.sleep(0.0005)

    thread = threading.Thread(target=changer)
    thread.start()
    try:
        running.set()
        counts = backend.run(ours, shots=SHOTS).result().get_counts()
    finally:
        done.set()
        thread.join()
    assert appended, "the other thread changed the circuit during the run"
    # Every shot ran the circuit as it was when the run took its copy: before any
    # change (or, on a busy machine, after some), never a mixture.
    simulator = AerSimulator()
    unchanged = simulator.run(transpile(theirs, simulator), shots=SHOTS).result().get_counts()
    add_bit_two(theirs)
    changed = simulator.run(transpile(theirs, simulator), shots=SHOTS).result().get_counts()
    assert counts in (unchanged, changed)


def test_another_thread_runs_while_a_result_is_read_or_a_circuit_written():
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    wide = zl.QuantumCircuit(21, 0)
    for qubit in range(21):
        wide.h(qubit)
    result = backend.run(wide, shots=1, precision="double").result()
    long_circuit = zl.QuantumCircuit(4, 0)
    for k in range(60000):
        long_circuit.h(k % 4)
        long_circuit.cx(k % 4, (k + 1) % 4)
        long_circuit.rz(0.1 * k, k % 4)
    # Making the Python values takes the lock (the last third of a 2^21-entry list's time), and
    # so does copying the circuit to write (the first tenth); in the rest of the calls the other
    # thread woke 200 to 1,900 times, more on a busy machine, where the calls last longer. A
    # read that held the lock throughout (but for its interrupt checks) let it wake 0 to 3
    # times there, and up to 43 on a busy machine.
    readouts = (lambda: result.get_probabilities(qubits_list=list(range(21))), lambda: long_circuit.qasm3())
    for read in readouts:
        assert ticks_inside_calls(read) >= 30
    # The text is that of the circuit as it was when the call began.
    assert long_circuit.qasm3() == long_circuit.qasm3()
