"""Single-qubit readouts of a chain cut at the bond cap: as close to the exact values as
Qiskit Aer's matrix product state method at the same cap, whatever the run's shot count;
shots drawn from such a chain as close as Aer's shots. Each readout reads its qubit's
site with the bond values beside it; re-splitting the whole cut chain first (the exact
marginals of the cut chain) put cuts far from the qubit into its value and left errors many
times Aer's."""
import functools
import math
import random

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Pauli
from qiskit_aer import AerSimulator
from scipy.stats import chi2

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


@functools.cache
def aer_errors(n, seed, cap):
    """The exact <Z> of each qubit and the error of Aer's at the cap: the same for every shot count."""
    ops = brickwork_ops(n, seed)
    exact = aer_z(n, ops, EXACT_CAP)
    return exact, np.abs(aer_z(n, ops, cap) - exact)


def z_of_counts(counts, n):
    """<Z> of each qubit over the shots; qubit q is the key's character from the right."""
    signs = {key: np.array([1 - 2 * int(key.replace(" ", "")[-1 - q]) for q in range(n)]) for key in counts}
    return sum(count * signs[key] for key, count in counts.items()) / sum(counts.values())


def our_circuit(n, ops, measured):
    circuit = zx.QuantumCircuit(n, n)
    for name, args in ops:
        getattr(circuit, name)(*args)
    if measured:
        circuit.measure(list(range(n)), list(range(n)))
    return circuit


@pytest.fixture
def backend():
    # For each test: circuits built after it are double precision, whatever an earlier test left.
    return zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


# Drawing shots leaves the state the readouts read as it was.
@pytest.mark.parametrize("shots", [1, 1000])
@pytest.mark.parametrize("n, seed, cap", [(30, 1, 16), (40, 2, 32), (50, 3, 24), (60, 4, 64)],
                         ids=["30 qubits cap 16", "40 qubits cap 32", "50 qubits cap 24", "60 qubits cap 64"])
def test_single_qubit_values_are_as_close_as_aers(backend, n, seed, cap, shots):
    ops = brickwork_ops(n, seed)
    exact, theirs = aer_errors(n, seed, cap)

    circuit = our_circuit(n, ops, measured=False)
    result = backend.run(circuit, precision="double", performance="Custom", threshold=cap, shots=shots).result()
    # The cap must really cut, or the test shows nothing.
    assert result.get_discardedweight() > 1e-3
    by_pauli = np.array([result.get_pauliexpectationvalue("Z", [q], 0, 0).real for q in range(n)])
    by_probabilities = np.array([np.array(result.get_probabilities(qubits_list=[q])) @ [1, -1] for q in range(n)])
    np.testing.assert_allclose(by_probabilities, by_pauli, atol=1e-12)

    ours = np.abs(by_pauli - exact)
    worst = int(np.argmax(ours - 2 * theirs))
    assert np.all(ours <= 2 * theirs + 1e-9), f"qubit {worst}: ours {ours[worst]:.3g}, Aer's {theirs[worst]:.3g}"
    assert ours.sum() <= 1.1 * theirs.sum(), (ours.sum(), theirs.sum())


def test_readouts_do_not_depend_on_the_shot_count(backend):
    n, cap = 36, 16
    ops = brickwork_ops(n, 5)
    readouts = []
    for shots in (1, 2, 1000):
        result = backend.run(our_circuit(n, ops, measured=False), precision="double", performance="Custom",
                             threshold=cap, shots=shots).result()
        readouts.append([result.get_pauliexpectationvalue("Z", [q], 0, 0).real for q in range(n)])
    assert readouts[0] == readouts[1] == readouts[2]


@pytest.mark.parametrize("n, seed, cap", [(24, 5, 4), (30, 6, 8)], ids=["24 qubits cap 4", "30 qubits cap 8"])
def test_shots_are_as_close_as_aers(backend, n, seed, cap):
    """The shots' <Z> agree with Aer's shots at the same cap within shot noise, so their
    error against the exact values is Aer's."""
    shots = 20000
    ops = brickwork_ops(n, seed)
    aer_circuit = QiskitCircuit(n, n)
    for name, args in ops:
        getattr(aer_circuit, name)(*args)
    aer_circuit.measure(range(n), range(n))
    simulator = AerSimulator(method="matrix_product_state", matrix_product_state_max_bond_dimension=cap,
                             matrix_product_state_truncation_threshold=1e-16, max_parallel_threads=1,
                             seed_simulator=seed)
    theirs = z_of_counts(simulator.run(aer_circuit, shots=shots).result().get_counts(), n)

    result = backend.run(our_circuit(n, ops, measured=True), precision="double", performance="Custom",
                         threshold=cap, shots=shots).result()
    assert result.get_discardedweight() > 1e-3
    ours = z_of_counts(result.get_counts(), n)
    variance = (1 - ours ** 2 + 1 - theirs ** 2) / shots
    statistic = float(np.sum((ours - theirs) ** 2 / variance))
    assert statistic <= chi2.ppf(0.999, n), statistic
