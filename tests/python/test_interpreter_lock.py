"""Loads and file runs let go of the interpreter lock for their C++ work: another
Python thread keeps running meanwhile."""
import threading
import time

import pytest

import ZentrixLib as zl

LONG_PROGRAM = "OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[2] q;\nfor uint i in [0:299999] { h q[0]; cx q[0], q[1]; }\n"


def ticks_per_second_during(work):
    """How often a second thread that sleeps a millisecond at a time wakes while work runs."""
    done = threading.Event()
    ticks = []

    def ticker():
        while not done.is_set():
            time.sleep(0.001)
            ticks.append(time.monotonic())

    thread = threading.Thread(target=ticker)
    thread.start()
    start = time.monotonic()
    try:
        work()
    finally:
        seconds = time.monotonic() - start
        done.set()
        thread.join()
    assert seconds > 0.2, "the work must take long enough to measure"
    return sum(1 for t in ticks if t <= start + seconds) / seconds


@pytest.mark.parametrize("entry", ["loads", "load", "from_qasm_str", "run"])
def test_another_thread_runs_while_a_program_loads_or_runs(entry, tmp_path):
    path = tmp_path / "long.qasm"
    path.write_text(LONG_PROGRAM)
    work = {
        "loads": lambda: zl.OpenQASM().loads(LONG_PROGRAM),
        "load": lambda: zl.OpenQASM().load(str(path)),
        "from_qasm_str": lambda: zl.QuantumCircuit.from_qasm_str(LONG_PROGRAM),
        "run": lambda: zl.ZentrixProvider().get_backend("cedar_zentrix").run(str(path), shots=1),
    }[entry]
    # With the lock let go only at the interrupt checks, the other thread woke
    # less than half as often as when it runs alone.
    alone = ticks_per_second_during(lambda: time.sleep(0.3))
    assert ticks_per_second_during(work) > 0.6 * alone
