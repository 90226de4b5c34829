"""The two-qubit gate methods seen from Python: overload choice, argument names,
the gates they return and the pairs they refuse. Their matrices are checked
against Qiskit in the C++ tests, which can read them."""

import re

import pytest

import ZentrixLib as zl

INVALID_QUBIT = "Invalid qubit passed to the gate instruction."
CONTROL_TARGET = ("control_qubit", "target_qubit")
PAIR = ("qubit1", "qubit2")

# Python name: (returned class, angle names, qubit argument names)
METHODS = {
    "cx": (zl.CXGate, (), CONTROL_TARGET),
    "cy": (zl.CYGate, (), CONTROL_TARGET),
    "cz": (zl.CZGate, (), CONTROL_TARGET),
    "ch": (zl.CHGate, (), CONTROL_TARGET),
    "cnot": (zl.CXGate, (), CONTROL_TARGET),
    "cp": (zl.CPGate, ("theta",), CONTROL_TARGET),
    "cs": (zl.CSGate, (), CONTROL_TARGET),
    "csdg": (zl.CSdgGate, (), CONTROL_TARGET),
    "csx": (zl.CSXGate, (), CONTROL_TARGET),
    "crx": (zl.CRXGate, ("theta",), CONTROL_TARGET),
    "cry": (zl.CRYGate, ("theta",), CONTROL_TARGET),
    "crz": (zl.CRZGate, ("theta",), CONTROL_TARGET),
    "cu": (zl.CUGate, ("theta", "phi", "lambda", "gamma"), CONTROL_TARGET),
    "dcx": (zl.DCXGate, (), PAIR),
    "ecr": (zl.ECRGate, (), PAIR),
    "iswap": (zl.ISWAPGate, (), PAIR),
    "rxx": (zl.RXXGate, ("theta",), PAIR),
    "ryy": (zl.RYYGate, ("theta",), PAIR),
    "rzx": (zl.RZXGate, ("theta",), PAIR),
    "rzz": (zl.RZZGate, ("theta",), PAIR),
    "swap": (zl.SWAPGate, (), PAIR),
    "cu1": (zl.CU1Gate, ("theta",), CONTROL_TARGET),
    "cr1": (zl.CU1Gate, ("theta",), CONTROL_TARGET),
    "cu3": (zl.CU3Gate, ("theta", "phi", "lambda"), CONTROL_TARGET),
}

ANGLE_METHODS = [name for name, (_, angles, _) in METHODS.items() if angles]


def gate_text(label, parameterized, parameters):
    items = ",".join(f"'{p}'" for p in parameters)
    return (f"Gate(label = {label},name = {label},unit = dt,mutable = True,parameterized = {parameterized},"
            f"qubits = 2,classical_bits = 0,'parameters': [{items}])")


@pytest.fixture
def qc():
    return zl.QuantumCircuit(zl.QuantumRegister(2, "q"), zl.AncillaRegister(1, "a"))


@pytest.mark.parametrize("name", list(METHODS))
def test_every_method_returns_its_gate_class(qc, name):
    cls, angles, (first, second) = METHODS[name]
    method = getattr(qc, name)
    values = [0.5, -1.25, 3.0, 0.1][: len(angles)]
    gate = method(*values, 2, 0, "lab")  # the ancilla qubit is a qubit like any other
    assert type(gate) is cls
    assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == ("lab", "lab", 2, 0)
    assert gate.is_parameterized() is False
    assert str(gate) == gate_text("lab", False, [f"{v:.17g}" for v in values])
    keywords = dict(zip(angles, values), **{first: 1, second: 0})
    assert method(**keywords).label == ""
    wrong = dict(zip(angles, values), **{("qubit1" if first == "control_qubit" else "control_qubit"): 1, second: 0})
    with pytest.raises(TypeError):
        method(**wrong)
    assert qc.size() == 2


@pytest.mark.parametrize("name", ANGLE_METHODS)
def test_angle_overloads(qc, name):
    cls, angles, _ = METHODS[name]
    method = getattr(qc, name)
    count = len(angles)
    symbols = [zl.Parameter(n) for n in "abcd"][:count]
    symbolic = method(*symbols, 0, 1)
    assert type(symbolic) is cls and symbolic.is_parameterized() is True
    assert str(symbolic) == gate_text("", True, "abcd"[:count])
    numeric = method(*range(1, count + 1), 0, 1)  # ints take the number overload in the second pass
    assert numeric.is_parameterized() is False
    assert str(numeric) == gate_text("", False, [str(v) for v in range(1, count + 1)])
    if count > 1:
        with pytest.raises(TypeError):  # numbers and Parameters never mix
            method(zl.Parameter("a"), *[0.5] * (count - 1), 0, 1)
    with pytest.raises(TypeError):  # one angle short
        method(*[0.5] * (count - 1), 0, 1)
    assert qc.size() == 2


@pytest.mark.parametrize("name", list(METHODS))
def test_refused_pairs_leave_the_circuit_unchanged(qc, name):
    _, angles, _ = METHODS[name]
    method = getattr(qc, name)
    for values in ([0.5] * len(angles), [zl.Parameter("t")] * len(angles)):
        for first, second in ((1, 1), (0, 3), (3, 0), (2, 2)):
            with pytest.raises(RuntimeError, match=f"^{re.escape(INVALID_QUBIT)}$"):
                method(*values, first, second)
        for first, second in ((-1, 0), (0, 2**64), ([0], 1), (0.0, 1)):
            with pytest.raises(TypeError):
                method(*values, first, second)
        if not angles:
            break
    assert qc.size() == 0
