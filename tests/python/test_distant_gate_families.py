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


@pytest.fixture(scope="module")
def backend():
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
