"""Single-qubit readouts of a chain cut at the bond cap: as close to the exact values as
Qiskit Aer's matrix product state method at the same cap. Each readout reads its qubit's
site with the bond values beside it; re-splitting the whole cut chain first (the exact
marginals of the cut chain) put cuts far from the qubit into its value and left errors many
times Aer's."""
import math
import random

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Pauli
from qiskit_aer import AerSimulator

import ZentrixLib as zx

DEPTH = 14
# Brickwork of depth 14 never needs a bond above 2^7: a run at this cap is exact.
EXACT_CAP = 128


def brickwork_ops(n, seed):
    """Per layer rx and rz with random angles on every qubit, then cx on alternating pairs."""
    rng = random.Random(seed)
    ops = []
    for layer in range(DEPTH):
        for q in range(n):
            ops.append(("rx", (rng.uniform(0, 2 * math.pi), q)))
            ops.append(("rz", (rng.uniform(0, 2 * math.pi), q)))
        ops += [("cx", (q, q + 1)) for q in range(layer % 2, n - 1, 2)]
    return ops


def aer_z(n, ops, cap):
    circuit = QiskitCircuit(n)
    for name, args in ops:
        getattr(circuit, name)(*args)
    for q in range(n):
        circuit.save_expectation_value(Pauli("Z"), [q], label=f"z{q}")
    simulator = AerSimulator(method="matrix_product_state", matrix_product_state_max_bond_dimension=cap,
                             matrix_product_state_truncation_threshold=1e-16, max_parallel_threads=1)
    data = simulator.run(circuit, shots=1).result().data()
    return np.array([data[f"z{q}"] for q in range(n)])


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


@pytest.mark.parametrize("n, seed, cap", [(30, 1, 16), (40, 2, 32), (50, 3, 24), (60, 4, 64)],
                         ids=["30 qubits cap 16", "40 qubits cap 32", "50 qubits cap 24", "60 qubits cap 64"])
def test_single_qubit_values_are_as_close_as_aers(backend, n, seed, cap):
    ops = brickwork_ops(n, seed)
    exact = aer_z(n, ops, EXACT_CAP)
    theirs = np.abs(aer_z(n, ops, cap) - exact)

    circuit = zx.QuantumCircuit(n, n)
    for name, args in ops:
        getattr(circuit, name)(*args)
    result = backend.run(circuit, precision="double", performance="Custom", threshold=cap).result()
    # The cap must really cut, or the test shows nothing.
    assert result.get_discardedweight() > 1e-3
    by_pauli = np.array([result.get_pauliexpectationvalue("Z", [q], 0, 0).real for q in range(n)])
    by_probabilities = np.array([np.array(result.get_probabilities(qubits_list=[q])) @ [1, -1] for q in range(n)])
    np.testing.assert_allclose(by_probabilities, by_pauli, atol=1e-12)

    ours = np.abs(by_pauli - exact)
    worst = int(np.argmax(ours - 2 * theirs))
    assert np.all(ours <= 2 * theirs + 1e-9), f"qubit {worst}: ours {ours[worst]:.3g}, Aer's {theirs[worst]:.3g}"
    assert ours.sum() <= 1.1 * theirs.sum(), (ours.sum(), theirs.sum())
