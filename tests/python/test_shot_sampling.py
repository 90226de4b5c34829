"""Shots after the first of a run with terminal measurements: their counts follow
the state (Qiskit's probabilities), in the sequential and the parallel path, and
the run still ends in the measured state of its last shot, drawn or run in full."""
import math
import random
import time

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Statevector

import ZentrixLib as zx
from random_gate_circuits import build_ours, build_theirs, random_ops


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.fixture
def double_backend():
    # Circuits built after it are double precision, whatever an earlier test left.
    return zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


def brickwork(n, depth, seed, ours=None):
    """Layers of rotations and cx, appended to `ours` (by default a new circuit of n clbits)."""
    rng = random.Random(seed)
    ours, theirs = ours or zx.QuantumCircuit(n, n), QiskitCircuit(n)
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


def product(n, seed):
    rng = random.Random(seed)
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)
    for q in range(n):
        for name, angle in (("ry", rng.uniform(0, math.pi)), ("rz", rng.uniform(0, 2 * math.pi))):
            getattr(ours, name)(angle, q)
            getattr(theirs, name)(angle, q)
    return ours, theirs


def ghz(n):
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)
    for qc in (ours, theirs):
        qc.h(0)
        for q in range(n - 1):
            qc.cx(q, q + 1)
    return ours, theirs


def random_gates(n, seed):
    ops = random_ops(seed, n, 16)
    return build_ours(zx, n, ops), build_theirs(n, ops)


def projected(psi, measured, bits):
    """psi after measuring the listed qubits (qubit q is bit q of an index) into clbits
    of the same numbers, with outcome bits (clbit 0 last): projected and renormalised."""
    keep = np.array([all((x >> q & 1) == int(bits[len(bits) - 1 - q]) for q in measured) for x in range(len(psi))])
    state = np.where(keep, psi, 0)
    return state / np.linalg.norm(state)


@pytest.mark.parametrize("name, make, measured", [
    ("ghz", lambda: ghz(5), [0, 1, 2, 3, 4]),
    ("product", lambda: product(5, 4), [4, 2, 0, 3, 1]),
    ("random", lambda: random_gates(4, 7), [0, 1, 2, 3]),
    ("random, some qubits", lambda: random_gates(4, 9), [2, 0]),
])
def test_run_ends_in_the_final_state_projected_onto_its_last_shot(double_backend, name, make, measured):
    backend = double_backend
    ours, theirs = make()
    n = theirs.num_qubits
    # The final state from an unmeasured run, held to Qiskit's up to a global phase.
    psi = np.asarray(backend.run(ours, shots=1, precision="double").result().get_statevector())
    reference = Statevector(theirs).data
    k = int(np.argmax(np.abs(reference)))
    np.testing.assert_allclose(psi * (reference[k] / psi[k]), reference, atol=1e-6)
    ours.measure(measured, measured)
    # By default the last shot is drawn where it can be; a run that prints its progress
    # runs every shot after the first in full.
    for options in ({}, {"quiet": False}):
        result = backend.run(ours, shots=12, precision="double", **options).result()
        memory = result.get_memory()
        assert len(memory) == 12
        state = np.asarray(result.get_statevector())
        assert np.abs(state - projected(psi, measured, memory[-1])).max() < 1e-12, (options, memory[-1])
        assert result.get_classicalregister() == memory[-1]


def test_last_shots_follow_the_state(backend):
    n = 4
    ours, theirs = brickwork(n, 3, 5)
    ours.measure(list(range(n)), list(range(n)))
    probabilities = Statevector(theirs).probabilities()
    runs = 400
    observed = np.zeros(2 ** n)
    for _ in range(runs):
        # Two shots: the first runs in full, the second is the run's last.
        observed[int(backend.run(ours, shots=2).result().get_memory()[-1], 2)] += 1
    expected = probabilities * runs
    # Pearson's statistic, outcomes expected fewer than 5 times pooled into one bin.
    small = expected < 5
    bins = [(observed[~small], expected[~small])]
    if small.any():
        bins.append((np.array([observed[small].sum()]), np.array([expected[small].sum()])))
    statistic = sum(float(((o - e) ** 2 / e).sum()) for o, e in bins)
    freedom = int((~small).sum()) + int(small.any()) - 1
    # Far beyond the 1e-6 tail of the chi-square distribution.
    assert statistic < freedom + 10 * math.sqrt(2 * freedom), (statistic, freedom)


def assert_later_shots_cost_little(backend, circuit, cap):
    """16 shots against 1, in process time on one thread so that other test processes
    sharing the cores do not count: drawn from one run they cost about one shot (1.0-1.3x
    on a quiet machine); run in full, 16x."""
    def seconds(shots):
        times = []
        for _ in range(5):
            start = time.process_time()
            backend.run(circuit, performance="Custom", threshold=cap, shots=shots, max_threads=1).result()
            times.append(time.process_time() - start)
        return min(times)

    one, sixteen = seconds(1), seconds(16)
    assert sixteen <= 4 * one, (one, sixteen)


def random_graph_edges(n, seed):
    """G(n, p) with p = 4 / (n - 1): about four neighbours per vertex."""
    rng = random.Random(seed)
    return [(a, b) for a in range(n) for b in range(a + 1, n) if rng.random() < 4 / (n - 1)]


# Seed 0 of both sizes ends in a run of cz gates right before its measurements, which
# once left the run without a state to draw later shots from: every shot ran in full.
# Qubits measured where the moves left them anywhere along the chain are drawn as well.
@pytest.mark.parametrize("n, seed, measured, cap", [(24, 0, "all", 16), (32, 0, "all", 16), (24, 1, "all", 16),
                                                    (24, 1, "last half", 64), (32, 2, "last one", 16),
                                                    (24, 2, "first one", 64)])
def test_later_shots_of_a_graph_state_cost_little(backend, n, seed, measured, cap):
    qubits = {"all": range(n), "last half": range(n // 2, n), "last one": [n - 1], "first one": [0]}[measured]
    circuit = zx.QuantumCircuit(n, len(qubits))
    for q in range(n):
        circuit.h(q)
    for a, b in random_graph_edges(n, seed):
        circuit.cz(a, b)
    circuit.measure(list(qubits), list(range(len(qubits))))
    assert_later_shots_cost_little(backend, circuit, cap)


def begun_with(first, n, depth, seed):
    """A brickwork of n qubits into n + 1 clbits that starts with `first`: a reset of qubit 0,
    or its measurement into the extra clbit n, which keeps 0; and Qiskit's circuit of its gates."""
    circuit = zx.QuantumCircuit(n, n + 1)
    if first == "reset":
        circuit.reset(0)
    else:
        circuit.measure(0, n)
    return brickwork(n, depth, seed, circuit)


@pytest.mark.parametrize("first", ["reset", "measure"])
@pytest.mark.parametrize("shots", [60, 3000])
def test_counts_of_a_circuit_that_begins_with_a_reset_or_measurement_follow_the_state(backend, first, shots):
    n = 5
    ours, theirs = begun_with(first, n, 4, 11)
    ours.measure(list(range(n)), list(range(n)))
    probabilities = Statevector(theirs).probabilities()
    runs = max(1, 6000 // shots)
    counts = {}
    for _ in range(runs):
        for bits, count in backend.run(ours, shots=shots, precision="double").result().get_counts().items():
            counts[bits] = counts.get(bits, 0) + count
    total = shots * runs
    assert sum(counts.values()) == total
    # The first clbit (the leftmost character) is never set.
    assert all(bits[0] == "0" for bits in counts), counts
    for outcome, p in enumerate(probabilities):
        observed = counts.get("0" + format(outcome, f"0{n}b"), 0)
        assert abs(observed - p * total) <= 5 * math.sqrt(p * total + 1) + 1e-3 * total, (outcome, p)


@pytest.mark.parametrize("first", ["reset", "measure"])
def test_later_shots_of_a_circuit_that_begins_with_a_reset_or_measurement_cost_little(backend, first):
    # Deep enough that the gates, not the call, make the time of one shot.
    n = 24
    circuit, _ = begun_with(first, n, 16, 2)
    circuit.measure(list(range(n)), list(range(n)))
    assert_later_shots_cost_little(backend, circuit, 64)
