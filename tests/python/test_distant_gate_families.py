"""Circuit families made of gates on distant qubits (graph states, all-to-all QAOA,
phase estimation, Grover): the chain is left in the order the gates leave it, so every
readout and the counts must still be those of Qiskit's statevector."""
import math
import pathlib
import sys

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Pauli, Statevector

import ZentrixLib as zx

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "benchmarks"))
from benchmark_circuits import make_ops  # noqa: E402

FAMILIES = [
    ("graph", {"kind": "graph", "n": 9, "seed": 4}),
    ("qaoa", {"kind": "qaoa", "n": 8, "rounds": 2, "seed": 5}),
    ("qpe", {"kind": "qpe", "n": 8}),
    ("grover", {"kind": "grover", "n": 5}),
]


# No bond cap is reached at these sizes; singular values whose square is at most 1e-8 are
# still cut, which phase estimation's tails feel at the 1e-6 level.
OPTIONS = dict(performance="CUSTOM", threshold=256)
TOLERANCE = 1e-5


@pytest.fixture
def backend():
    # For each test: circuits built after it are double precision, whatever an earlier test left.
    return zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


def both(spec, measured=()):
    n = spec["n"]
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)
    ops = make_ops(spec)
    # A last layer of rotations, so that no family has a flat distribution.
    ops = ops + [("ry", (0.3 + 0.2 * q, q)) for q in range(n)]
    for name, args in ops:
        getattr(ours, name)(*args)
        getattr(theirs, name)(*args)
    if measured:
        ours.measure(list(measured), list(range(len(measured))))
    return ours, Statevector(theirs)


@pytest.mark.parametrize("family, spec", FAMILIES, ids=[f[0] for f in FAMILIES])
def test_readouts_match_qiskit(backend, family, spec):
    ours, reference = both(spec)
    n = spec["n"]
    result = backend.run(ours, shots=1, **OPTIONS).result()
    # Scattered qubits in a shuffled order, read before anything restores the order.
    listed = [n - 1, 1, n // 2, 0]
    np.testing.assert_allclose(result.get_probabilities(qubits_list=listed), reference.probabilities(listed),
                               atol=TOLERANCE)
    for label in ["ZXZY", "IZIX"]:
        value = result.get_pauliexpectationvalue(label, listed, 0, 0)
        assert abs(value - reference.expectation_value(Pauli(label), listed)) < TOLERANCE, label
    density = np.array(result.get_densitymatrix())
    np.testing.assert_allclose(np.diag(density).real, reference.probabilities(), atol=TOLERANCE)
    state = np.array(result.get_statevector())
    k = int(np.argmax(np.abs(reference.data)))
    state *= reference.data[k] / state[k] / abs(reference.data[k] / state[k])
    np.testing.assert_allclose(state, reference.data, atol=10 * TOLERANCE)


@pytest.mark.parametrize("family, spec", FAMILIES, ids=[f[0] for f in FAMILIES])
@pytest.mark.parametrize("subset", [False, True], ids=["all", "subset"])
def test_counts_match_qiskit(backend, family, spec, subset):
    n = spec["n"]
    measured = [n - 1, 0, 2] if subset else list(range(n))
    ours, reference = both(spec, measured)
    shots = 6000
    counts = backend.run(ours, shots=shots, **OPTIONS).result().get_counts()
    assert sum(counts.values()) == shots
    probabilities = reference.probabilities(measured)  # bit t: the t-th measured qubit, clbit t
    for outcome, p in enumerate(probabilities):
        bits = format(outcome, f"0{len(measured)}b").rjust(n, "0")
        observed = counts.get(bits, 0)
        assert abs(observed - p * shots) <= 5 * math.sqrt(p * shots + 1), (bits, p, observed)


# Consecutive diagonal two-qubit gates that share a qubit commute and are applied
# nearest pair first; non-diagonal gates, conditions and measurements end such a run.
DIAGONAL_GATES = [("cp", 1), ("cz", 0), ("rzz", 1), ("crz", 1), ("cs", 0)]


def diagonal_run_circuits(n, seed):
    rng = np.random.default_rng(seed)
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)

    def add(name, *args):
        getattr(ours, name)(*args)
        getattr(theirs, name)(*args)

    for layer in range(3):
        for q in range(n):
            add("ry", float(rng.uniform(0.2, 3.0)), q)
        # A fan (one qubit meeting six others in a shuffled order), then unrelated pairs.
        hub = int(rng.integers(n))
        partners = [int(q) for q in rng.permutation([q for q in range(n) if q != hub])]
        pairs = [(hub, q) if rng.integers(2) else (q, hub) for q in partners]
        pairs += [tuple(int(q) for q in rng.choice(n, 2, replace=False)) for _ in range(4)]
        for a, b in pairs:
            name, angles = DIAGONAL_GATES[rng.integers(len(DIAGONAL_GATES))]
            add(name, *[float(rng.uniform(0.3, 3.0)) for _ in range(angles)], a, b)
        add("cx", layer, n - 1 - layer)
    return ours, theirs


@pytest.mark.parametrize("precision, tolerance", [("double", 1e-9), ("single", 1e-4)])
def test_runs_of_diagonal_gates_match_qiskit(precision, tolerance):
    # The precision is process-wide (circuits take it when built): the double one is put back.
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision=precision)
    try:
        for seed in range(3):
            ours, theirs = diagonal_run_circuits(7, seed)
            state = np.array(backend.run(ours, shots=1, precision=precision, performance="CUSTOM",
                                         threshold=256).result().get_statevector())
            reference = Statevector(theirs).data
            np.testing.assert_allclose(np.abs(np.vdot(reference, state)), 1.0, atol=tolerance)
    finally:
        zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


@pytest.mark.parametrize("value, applied", [(1, True), (0, False)])
def test_a_condition_inside_a_run_of_diagonal_gates_is_honoured(backend, value, applied):
    n = 5
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)
    ours.x(0)
    ours.measure(0, 0)
    theirs.x(0)
    for q in range(1, n):
        ours.h(q)
        theirs.h(q)
    pairs = [(1, 4), (2, 3), (1, 3), (2, 4)]
    for k, (a, b) in enumerate(pairs):
        gate = ours.cp(0.7 + k, a, b)
        if k == 2:
            gate.c_if(0, value)
        if k != 2 or applied:
            theirs.cp(0.7 + k, a, b)
    for q in range(1, n):
        ours.ry(0.4 * q, q)
        theirs.ry(0.4 * q, q)
    state = np.array(backend.run(ours, shots=1, **OPTIONS).result().get_statevector())
    np.testing.assert_allclose(np.abs(np.vdot(Statevector(theirs).data, state)), 1.0, atol=1e-9)


def test_progress_lines_keep_the_circuit_order_in_a_run_of_diagonal_gates(backend, capfd):
    ours, _ = diagonal_run_circuits(7, 0)
    capfd.readouterr()
    backend.run(ours, shots=1, quiet=False, **OPTIONS).result()
    numbers = [int(line.split(" of ")[0]) for line in capfd.readouterr().out.split("\rExec: ")[1:]]
    assert numbers == list(range(1, 3 * (7 + 10 + 1) + 1))  # three layers of rotations, gates and a cx


# A run lays the qubits of a circuit whose entangling gates all commute (a graph state's
# CZ edges) along the chain so that those which meet sit close; the results must stay those
# of the circuit as written, bits on their own clbits.
@pytest.mark.parametrize("seed", [1, 2])
def test_regular_graph_states_match_qiskit(backend, seed):
    from benchmark_circuits import regular_graph_state_qasm

    n = 10
    text = regular_graph_state_qasm(n, seed).replace(f"measure q[", "// measure q[")
    rotations = "".join(f"ry({0.2 + 0.25 * q}) q[{q}];\n" for q in range(n))
    ours = zx.QuantumCircuit.from_qasm_str(text + rotations)
    reference = Statevector(QiskitCircuit.from_qasm_str(text + rotations))
    state = np.array(backend.run(ours, shots=1, **OPTIONS).result().get_statevector())
    np.testing.assert_allclose(np.abs(np.vdot(reference.data, state)), 1.0, atol=1e-9)

    # Measured into shuffled clbits: each clbit's marginal is its qubit's.
    clbits = [int(c) for c in np.random.default_rng(seed).permutation(n)]
    measures = "".join(f"measure q[{q}] -> c[{clbits[q]}];\n" for q in range(n))
    shots = 4000
    counts = backend.run(zx.QuantumCircuit.from_qasm_str(text + rotations + measures), shots=shots,
                         **OPTIONS).result().get_counts()
    for q in range(n):
        p = reference.probabilities([q])[1]
        ones = sum(c for bits, c in counts.items() if bits.replace(" ", "")[n - 1 - clbits[q]] == "1")
        assert abs(ones - p * shots) <= 5 * math.sqrt(shots * p * (1 - p) + 1), (q, p, ones)


def test_graph_state_undone_leaves_each_bit_on_its_clbit(backend):
    # CZ edges applied twice (the second time in reverse) cancel: with X on some qubits the
    # outcome is one known string, whatever order the chain took.
    n = 12
    rng = np.random.default_rng(7)
    edges = [tuple(int(q) for q in rng.choice(n, 2, replace=False)) for _ in range(18)]
    flipped = [q for q in range(n) if rng.integers(2)]
    clbits = [int(c) for c in rng.permutation(n)]
    circuit = zx.QuantumCircuit(n, n)
    for q in range(n):
        circuit.h(q)
    for a, b in edges + edges[::-1]:
        circuit.cz(a, b)
    for q in range(n):
        circuit.h(q)
    for q in flipped:
        circuit.x(q)
    for q in range(n):
        circuit.measure(q, clbits[q])
    counts = backend.run(circuit, shots=20, **OPTIONS).result().get_counts()
    expected = ["0"] * n
    for q in flipped:
        expected[n - 1 - clbits[q]] = "1"
    assert {bits.replace(" ", ""): c for bits, c in counts.items()} == {"".join(expected): 20}
