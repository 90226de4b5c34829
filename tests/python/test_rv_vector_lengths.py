"""rv takes a rotation vector of any finite components, in both precisions: its length
is formed without overflow (past 1e154 a square would), its angle is reduced by its
period, and the OpenQASM 2 and 3 texts written of it read back into the same state.
The reference is scipy's expm of -i/2 (v . sigma), with v rescaled to the same axis
and its exact length taken modulo 4 pi (mpmath), which numpy could not form."""
import mpmath
import numpy as np
import pytest
import scipy.linalg

import ZentrixLib as zl

SIGMA = [np.array([[0, 1], [1, 0]]), np.array([[0, -1j], [1j, 0]]), np.array([[1, 0], [0, -1]])]
TOLERANCE = {"single": 1e-6, "double": 1e-12}

# Lengths a double holds exactly where they are huge: a rounded length past 1e16
# would be a different angle altogether.
VECTORS = {
    "ordinary": (0.4, -1.1, 2.3),
    "past its period": (10.0, -7.0, 3.0),
    "1e308 and small ones": (1e308, 0.3, -0.2),
    "2^600 (1, 2, -2)": (2.0**600, 2.0**601, -(2.0**601)),
    "length past the double range": (3 * 2.0**1021, -3 * 2.0**1022, 3 * 2.0**1022),
    "tiny": (1e-200, -2e-200, 3e-200),
    "smallest subnormal": (5e-324, 0.0, 0.0),
    "zero": (0.0, 0.0, 0.0),
}
# Lengths no double holds: the angle is any, the axis still the vector's.
UNROUNDED = {"1e160 twice": (1e160, 1e160, 0.0), "1.5e308 thrice": (1.5e308, 1.5e308, -1.5e308)}


def reference_matrix(vector):
    with mpmath.workdps(700):
        components = [mpmath.mpf(v) for v in vector]
        length = mpmath.sqrt(sum(c * c for c in components))
        if length == 0:
            return np.eye(2)
        angle = mpmath.fmod(length, 4 * mpmath.pi)
        rescaled = [float(c / length * angle) for c in components]
    return scipy.linalg.expm(-0.5j * sum(w * s for w, s in zip(rescaled, SIGMA)))


def run(backend, precision, circuit):
    result = backend.run(circuit, shots=1, precision=precision, performance="HIGHESTACCURACY").result()
    return np.asarray(result.get_statevector())


def rv_circuit(vector, column):
    circuit = zl.QuantumCircuit(1, 1)
    if column:
        circuit.x(0)
    circuit.rv(*vector, 0)
    return circuit


def matrices(precision, vector):
    """rv's matrix as run, and as its OpenQASM 3 and 2 texts read back run, column by column."""
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix", precision=precision)  # circuits built after take it
    circuits = [rv_circuit(vector, column) for column in (0, 1)]
    made = {"run": circuits,
            "qasm3 read back": [zl.OpenQASM().loads(c.qasm3()) for c in circuits],
            "qasm read back": [zl.QuantumCircuit.from_qasm_str(c.qasm()) for c in circuits]}
    return {how: np.column_stack([run(backend, precision, c) for c in pair]) for how, pair in made.items()}


@pytest.mark.parametrize("precision", ["single", "double"])
@pytest.mark.parametrize("vector", VECTORS.values(), ids=VECTORS.keys())
def test_rv_of_any_finite_vector_is_its_rotation_also_as_written(precision, vector):
    expected = reference_matrix(vector)
    for how, matrix in matrices(precision, vector).items():
        np.testing.assert_allclose(matrix, expected, atol=TOLERANCE[precision], err_msg=how)


@pytest.mark.parametrize("precision", ["single", "double"])
@pytest.mark.parametrize("vector", UNROUNDED.values(), ids=UNROUNDED.keys())
def test_rv_of_a_huge_unrounded_length_rotates_about_its_axis(precision, vector):
    found = matrices(precision, vector)
    ran = found.pop("run")
    # cos(h) I - i sin(h) (n . sigma): sin(h) n read off the entries.
    cosine, turn = ran[0, 0].real, np.array([-ran[1, 0].imag, ran[1, 0].real, -ran[0, 0].imag])
    axis = np.array(vector) / max(abs(v) for v in vector)
    assert cosine**2 + turn @ turn == pytest.approx(1, abs=10 * TOLERANCE[precision])
    np.testing.assert_allclose(np.cross(turn, axis / np.linalg.norm(axis)), 0, atol=TOLERANCE[precision])
    for how, matrix in found.items():
        np.testing.assert_allclose(matrix, ran, atol=TOLERANCE[precision], err_msg=how)
