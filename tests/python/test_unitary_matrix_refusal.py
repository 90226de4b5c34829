"""A caller's 2x2 matrix enters a circuit only when it is unitary: the gate method and
the reader's unitary call refuse any other with ValueError naming the method and how far
the matrix is from unitary, and leave the circuit as it was. Every matrix Qiskit's
UnitaryGate takes is taken, and so are entries typed to a few digits or rounded to float."""
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from qiskit.circuit.library import UnitaryGate
from qiskit.quantum_info import random_unitary

import ZentrixLib as zl

REFUSAL = re.compile(r"^unitary: the matrix is not unitary \(the largest entry of M\^H M - I is (\S+), "
                     r"above (\S+)\)\.$")

# (label, entries row by row)
MATRICES = [
    ("all ones", [1, 1, 1, 1]),
    ("twice the identity", [2, 0, 0, 2]),
    ("zero", [0, 0, 0, 0]),
    ("tiny diagonal", [1e-200, 0, 0, 1e-200]),
    ("huge diagonal", [1e200, 0, 0, 1e200]),
    ("columns not orthogonal", [1, 1j, 0, 1]),
    ("hadamard", [2 ** -0.5, 2 ** -0.5, 2 ** -0.5, -(2 ** -0.5)]),
    ("random unitary", list(random_unitary(2, seed=5).data.ravel())),
    # Qiskit's bound on the diagonal of M^H M - I is 1e-5 + 1e-8 (numpy's allclose).
    ("just within Qiskit's bound", [(1 + 1.0005e-5) ** 0.5, 0, 0, 1]),
    ("just past Qiskit's bound", [(1 + 1.0011e-5) ** 0.5, 0, 0, 1]),
]


def qiskit_accepts(entries):
    try:
        UnitaryGate(np.array(entries, dtype=complex).reshape(2, 2))
    except ValueError:
        return False
    return True


def distance(entries):
    m = np.array(entries, dtype=complex).reshape(2, 2)
    with np.errstate(over="ignore", invalid="ignore"):
        return np.abs(m.conj().T @ m - np.eye(2)).max()


@pytest.mark.parametrize("label, entries", MATRICES, ids=[row[0] for row in MATRICES])
def test_the_gate_method_takes_a_matrix_as_qiskit_does(label, entries):
    circuit = zl.QuantumCircuit(1)
    if qiskit_accepts(entries):
        assert type(circuit.unitary(*entries, 0)) is zl.UnitaryGate
        assert circuit.size() == 1
        return
    with pytest.raises(ValueError) as refusal:
        circuit.unitary(*entries, 0)
    found = REFUSAL.match(str(refusal.value))
    assert found, str(refusal.value)
    assert float(found.group(1)) == pytest.approx(distance(entries), rel=1e-2)
    assert circuit.size() == 0 and "unitary" not in circuit.qasm3()


def long_column(off):
    return [(1 + off) ** 0.5, 0, 0, 1]


def overlapping_columns(off):
    return [1, off, 0, (1 - off * off) ** 0.5]


# M^H M - I holding `off` on its diagonal or off it: the bound pinned from both sides.
@pytest.mark.parametrize("shape", [long_column, overlapping_columns])
@pytest.mark.parametrize("off, taken", [(9e-6, True), (2e-5, False)])
def test_the_bound_lies_between_9e_6_and_2e_5(shape, off, taken):
    circuit = zl.QuantumCircuit(1)
    if taken:
        circuit.unitary(*shape(off), 0)
        assert circuit.size() == 1
        return
    with pytest.raises(ValueError, match=REFUSAL.pattern):
        circuit.unitary(*shape(off), 0)
    assert circuit.size() == 0


@pytest.mark.parametrize("off, figures", [(1.0011e-5, ("1.0011e-05", "1.001e-05")),
                                          (2e-5, ("2e-05", "1.001e-05")),
                                          (1.0010001e-5, ("1.0010001e-05", "1.001e-05"))])
def test_the_refusal_shows_the_excess_over_the_bound(off, figures):
    with pytest.raises(ValueError) as refusal:
        zl.QuantumCircuit(1).unitary(*long_column(off), 0)
    assert REFUSAL.match(str(refusal.value)).groups() == figures


# Each amplitude of the entangled pair is lost with the third qubit's: no run may report it.
@pytest.mark.parametrize("entries", [[0, 0, 0, 0], [1e-200, 0, 0, 1e-200], [1, 1, 1, 1], [2, 0, 0, 2]])
def test_a_matrix_that_would_rescale_the_state_never_enters_a_circuit(entries):
    circuit = zl.QuantumCircuit(3, 3)
    circuit.h(0)
    circuit.cx(0, 1)
    with pytest.raises(ValueError, match="^unitary: the matrix is not unitary"):
        circuit.unitary(*entries, 2)
    assert circuit.size() == 2


def reader_text(call):
    return f'OPENQASM 3;\ninclude "stdgates.inc";\nqubit[1] q;\n{call} q[0];\n'


@pytest.mark.parametrize("call", ["unitary(1, 1, 1, 1)", "inv @ unitary(2, 0, 0, 2)"])
def test_the_reader_refuses_a_unitary_call_whose_matrix_is_not(call):
    with pytest.raises(ValueError, match="^unitary: the matrix is not unitary"):
        zl.OpenQASM().loads(reader_text(call))
    assert zl.OpenQASM().loads(reader_text("unitary(0, 1im, 1im, 0)")).size() == 1


def rounded(matrix, digits):
    """The matrix with each real and imaginary part rounded to `digits` significant digits,
    or to float32 when digits is None."""
    if digits is None:
        return matrix.astype(np.complex64).astype(complex)
    to_digits = np.vectorize(lambda x: float(f"{x:.{digits - 1}e}"))
    return to_digits(matrix.real) + 1j * to_digits(matrix.imag)


@pytest.mark.parametrize("digits", [5, 6, 7, 8, None], ids=["5 digits", "6", "7", "8", "float"])
def test_rounded_unitaries_are_taken_and_matrices_plainly_off_are_refused(digits):
    h = 2 ** -0.5
    off = [
        [h + 1e-3, h, h, -h],  # a thousandth off
        [h, h, h, h],  # unit columns that are not orthogonal
        list(np.array([[1, 0], [0, np.exp(0.3j)]]).ravel() * (1 + 1e-3)),
    ]
    for seed in range(40):
        entries = list(rounded(random_unitary(2, seed=seed).data, digits).ravel())
        if qiskit_accepts(entries) or distance(entries) <= 1e-6:
            circuit = zl.QuantumCircuit(1)
            circuit.unitary(*entries, 0)
            assert circuit.size() == 1, (seed, entries)
    for entries in off:
        with pytest.raises(ValueError, match=REFUSAL.pattern):
            zl.QuantumCircuit(1).unitary(*entries, 0)


# A circuit built at the starting precision (single) keeps float-rounded matrices; its text
# reads back in double precision to the same state. A process of its own: precision is
# process-wide.
ROUND_TRIP = textwrap.dedent("""
    import numpy as np
    from qiskit import QuantumCircuit
    from qiskit.quantum_info import Statevector, random_unitary
    import ZentrixLib as zl

    matrices = [random_unitary(2, seed=seed).data for seed in (1, 2, 3)]
    single = zl.QuantumCircuit(3)
    reference = QuantumCircuit(3)
    for qubit, m in enumerate(matrices):
        single.unitary(*m.ravel(), qubit)
        reference.unitary(m, [qubit])
    text = single.qasm3()
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    loaded = zl.OpenQASM().loads(text)
    state = np.asarray(backend.run(loaded, shots=1).result().get_statevector())
    fidelity = abs(np.vdot(Statevector(reference).data, state)) ** 2
    assert fidelity > 1 - 1e-6, fidelity
    print("ok")
""")


def test_a_single_precision_circuits_text_reads_back_in_double_precision():
    done = subprocess.run([sys.executable, "-c", ROUND_TRIP], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0 and done.stdout.strip().endswith("ok"), done.stderr
