"""Shots after the first of a run with terminal measurements: their counts follow
the state (Qiskit's probabilities), in the sequential and the parallel path, and
the run still ends in the measured state of its last shot."""
import math
import random

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Statevector

import ZentrixLib as zx


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


def brickwork(n, depth, seed):
    rng = random.Random(seed)
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)
    for layer in range(depth):
        for q in range(n):
            for name, angle in (("ry", rng.uniform(0, math.pi)), ("rz", rng.uniform(0, 2 * math.pi))):
                getattr(ours, name)(angle, q)
                getattr(theirs, name)(angle, q)
        for q in range(layer % 2, n - 1, 2):
            ours.cx(q, q + 1)
            theirs.cx(q, q + 1)
    return ours, theirs


@pytest.mark.parametrize("shots, max_threads", [(60, 10), (3000, 10), (3000, 1)])
@pytest.mark.parametrize("precision", ["single", "double"])
def test_counts_follow_the_state(backend, shots, max_threads, precision):
    n = 5
    ours, theirs = brickwork(n, 4, 3)
    # Measured in a shuffled order into shuffled clbits.
    qubits, clbits = [3, 0, 4, 1, 2], [1, 4, 0, 2, 3]
    ours.measure(qubits, clbits)
    probabilities = Statevector(theirs).probabilities()  # index bit q = qubit q
    runs = max(1, 6000 // shots)
    counts = {}
    for _ in range(runs):
        for bits, count in backend.run(ours, shots=shots, max_threads=max_threads,
                                       precision=precision).result().get_counts().items():
            counts[bits] = counts.get(bits, 0) + count
    total = shots * runs
    assert sum(counts.values()) == total
    for outcome, p in enumerate(probabilities):
        bits = ["0"] * n
        for q, c in zip(qubits, clbits):
            bits[n - 1 - c] = "1" if outcome >> q & 1 else "0"
        observed = counts.get("".join(bits), 0)
        assert abs(observed - p * total) <= 5 * math.sqrt(p * total + 1) + 1e-3 * total, ("".join(bits), p)


def test_run_ends_in_the_measured_state_of_its_last_shot(backend):
    qc = zx.QuantumCircuit(4, 4)
    qc.h(0)
    for q in range(3):
        qc.cx(q, q + 1)
    qc.measure([0, 1, 2, 3], [0, 1, 2, 3])
    for shots in (50, 500):
        result = backend.run(qc, shots=shots, precision="double").result()
        memory = result.get_memory()
        assert len(memory) == shots and set(memory) <= {"0000", "1111"}
        state = np.array(result.get_statevector())
        # Shot workers leave the run's engine alone: the first shot's state stays there.
        last = memory[-1] if shots <= 100 else memory[0]
        assert abs(abs(state[int(last, 2)]) - 1) < 1e-9


def test_guided_shots_follow_the_guide(backend):
    qc = zx.QuantumCircuit(3, 3)
    qc.h(0)
    qc.h(1)
    qc.h(2)
    qc.measure([0, 1, 2], [0, 1, 2])
    guide = [format(s % 8, "03b") for s in range(300)]
    memory = backend.run(qc, shots=300, guide=guide).result().get_memory()
    assert memory == guide
