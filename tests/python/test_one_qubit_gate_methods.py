import gc
import math
import re
import weakref

import pytest

import ZentrixLib as zl

INVALID_QUBIT = "Invalid qubit passed to the gate instruction."
UNIT_ERROR = 'Invalid input for "unit". Try one of - "s", "ms", "us", "ns","ps", or , "dt".'

FIXED = {
    "h": zl.HGate, "x": zl.XGate, "i": zl.IGate, "id": zl.IGate, "t": zl.TGate, "s": zl.SGate,
    "tdg": zl.TdgGate, "sdg": zl.SdgGate, "sx": zl.SXGate, "sxdg": zl.SXdgGate, "y": zl.YGate, "z": zl.ZGate,
}

# Python name: (returned class, number of angles)
ANGLE = {
    "p": (zl.PhaseGate, 1), "r": (zl.RGate, 2), "rv": (zl.RvGate, 3), "rx": (zl.RXGate, 1), "ry": (zl.RYGate, 1),
    "rz": (zl.RZGate, 1), "u": (zl.UGate, 3), "u0": (zl.U0Gate, 1), "u1": (zl.U1Gate, 1), "r1": (zl.U1Gate, 1),
    "u2": (zl.U2Gate, 2), "u3": (zl.U3Gate, 3),
}


def text_of(value):
    """A number as the gates write it: 17 significant digits, general format."""
    return f"{value:.17g}"


def gate_text(gate, label="", parameterized=False, qubits=1, parameters=()):
    flag = "True" if parameterized else "False"
    items = ",".join(f"'{p}'" for p in parameters)
    return (f"Gate(label = {label},name = {gate},unit = dt,mutable = True,parameterized = {flag},"
            f"qubits = {qubits},classical_bits = 0,'parameters': [{items}])")


@pytest.fixture
def layout():
    """A circuit of qubits 0-1 (qr) and ancillas 2-3 (ar), and a register of qubits 2-6 that reaches past it."""
    qr, ar = zl.QuantumRegister(2, "qr"), zl.AncillaRegister(2, "ar")
    circuit = zl.QuantumCircuit(qr, ar, zl.ClassicalRegister(4, "c"))
    outside = zl.QuantumRegister(5, "far")
    zl.QuantumCircuit(zl.QuantumRegister(2, "x"), outside, zl.ClassicalRegister(1, "y"))  # lays it out at 2
    return circuit, qr, ar, outside


@pytest.mark.parametrize("name", list(FIXED))
def test_fixed_gate_forms(layout, name):
    qc, qr, ar, outside = layout
    method = getattr(qc, name)
    cls = FIXED[name]
    for argument in (1, qr, ar, [0, 3, 3], (1, 0), range(4), [3]):
        gate = method(argument, "lbl")
        assert type(gate) is cls
        assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == ("lbl", "lbl", 1, 0)
        assert gate.is_parameterized() is False
        assert str(gate) == repr(gate) == gate_text("lbl", "lbl")
    empty = method([], "e")
    assert type(empty) is cls and (empty.label, empty.name, empty.num_qubits) == ("e", "", 0)
    assert method(qubit_vector=[0]).num_qubits == 1  # a keyword names its overload
    assert method(0).label == ""
    for refused in (-1, 2**64, 1.0, "0", None):
        with pytest.raises(TypeError):
            method(refused)
    with pytest.raises(TypeError):
        method(qr=0)
    for bad in ([-1], [0, 4], 4, outside):
        with pytest.raises(RuntimeError, match=re.escape(INVALID_QUBIT)):
            method(bad)


def angle_arguments(count, kind):
    values = {"float": [0.5, -1.25, 3.0], "int": [1, -2, 3], "parameter": [zl.Parameter(n) for n in "abc"]}[kind]
    return values[:count]


@pytest.mark.parametrize("name", list(ANGLE))
@pytest.mark.parametrize("kind", ["float", "int", "parameter"])
def test_angle_gate_forms(layout, name, kind):
    qc, qr, ar, outside = layout
    cls, count = ANGLE[name]
    angles = angle_arguments(count, kind)
    parameterized = kind == "parameter"
    texts = [a.name() if parameterized else text_of(float(a)) for a in angles]
    method = getattr(qc, name)
    for qubits in (3, qr, ar, [0, 1, 1], (2,), range(2), []):
        gate = method(*angles, qubits, "L")
        assert type(gate) is cls
        assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == ("L", "L", 1, 0)
        assert gate.is_parameterized() is parameterized
        assert gate.params == []
        assert str(gate) == gate_text("L", "L", parameterized, 1, texts)
    for bad in ([1, 7], 4, outside):
        with pytest.raises(RuntimeError, match=re.escape(INVALID_QUBIT)):
            method(*angles, bad)
    with pytest.raises(TypeError):
        method(*angles, -1)


@pytest.mark.parametrize("name", [n for n, (_, count) in ANGLE.items() if count > 1])
def test_mixed_angle_kinds_match_no_overload(layout, name):
    qc = layout[0]
    _, count = ANGLE[name]
    for position in range(count):
        angles = [0.5] * count
        angles[position] = zl.Parameter("a")
        with pytest.raises(TypeError):
            getattr(qc, name)(*angles, 0)
    with pytest.raises(TypeError):
        getattr(qc, name)(*(["0.5"] * count), 0)


def test_angle_argument_names(layout):
    qc = layout[0]
    assert qc.rz(phi=0.5, qubit=0).name == ""
    assert qc.u(theta=0.1, phi=0.2, qubit_vector=[0], label="k", **{"lambda": 0.3}).name == "k"
    assert qc.u0(gamma=zl.Parameter("g"), ar=layout[2]).is_parameterized()
    assert type(qc.rv(vx=0.0, vy=0.0, vz=0.0, qubit=1)) is zl.RvGate
    with pytest.raises(TypeError):
        qc.rz(theta=0.5, qubit=0)


@pytest.mark.parametrize(
    "unit, duration, text",
    [("us", 5, "5000.000000"), ("ps", 5, "0.005000"), ("dt", 3, "3000000.000000"), ("Ms", 3, "3000000.000000"),
     ("S", 2, "2000000000.000000"), ("ns", -7, "-7.000000")],
)
def test_delay(layout, unit, duration, text):
    qc, qr, ar, _ = layout
    gate = qc.delay(duration, 0, unit)
    assert type(gate) is zl.DelayGate
    assert str(gate) == gate_text("", "", False, 1, [text])
    for qubits in ([0, 1], qr, ar, range(1)):
        assert str(qc.delay(duration, qubits, unit, "d")) == gate_text("d", "d", False, 1, [str(duration)])
    symbolic = qc.delay(zl.Parameter("w"), 1, unit)
    index = ["S", "MS", "US", "NS", "PS", "DT"].index(unit.upper())
    assert str(symbolic) == gate_text("", "", True, 1, ["w", str(index)])
    assert str(qc.delay(zl.Parameter("w"), [0, 1], unit)) == gate_text("", "", True, 1, ["w"])
    assert (gate.unit, gate.duration, gate.params) == ("dt", 0, [])


def test_delay_arguments_and_errors(layout):
    qc = layout[0]
    assert str(qc.delay(100, 0)) == gate_text("", "", False, 1, ["100000000.000000"])  # unit dt
    assert qc.delay(duration=1, qubit=0, unit="ns", label="x").name == "x"
    for refused in ((1.5, 0), (2**31, 0), (1, -1), ("1", 0)):
        with pytest.raises(TypeError):
            qc.delay(*refused)
    with pytest.raises(RuntimeError, match=re.escape(UNIT_ERROR)):
        qc.delay(1, 9, "sec")  # the unit before the qubit
    with pytest.raises(RuntimeError, match=re.escape(INVALID_QUBIT)):
        qc.delay(1, 9, "ns")
    assert qc.delay(1, [], "sec").name == ""  # an empty list never meets the unit


def test_unitary(layout):
    qc = layout[0]
    s = math.sqrt(11) / 4  # [[a, -s], [s, conj(a)]] is unitary for |a|^2 + s^2 = 1
    gate = qc.unitary(0.5 - 0.25j, -s, s, 0.5 + 0.25j, 3, "U")
    assert type(gate) is zl.UnitaryGate
    assert str(gate) == gate_text("U", "U", False, 1, ["0.5j-0.25", f"{-s:.17g}j0", f"{s:.17g}j0", "0.5j0.25"])
    assert qc.unitary(element00=1, element0=0, element10=0, element11=1, qubit=0).num_qubits == 1
    with pytest.raises(TypeError):
        qc.unitary(element00=1, element01=0, element10=0, element11=1, qubit=0)
    with pytest.raises(TypeError):
        qc.unitary(1, 0, 0, 1, [0])
    with pytest.raises(RuntimeError, match=re.escape(INVALID_QUBIT)):
        qc.unitary(1, 0, 0, 1, 4)


def test_pauli(layout):
    qc, qr = layout[0], layout[1]
    gate = qc.pauli([0, 1, 2], "xIz", "P")
    assert type(gate) is zl.PAULIGate
    assert (gate.label, gate.name, gate.num_qubits) == ("P", "P", 4)  # the circuit's qubit count
    assert qc.pauli((3,), "Y").num_qubits == 4
    cases = [
        ([], "", "The qubit list is empty."),  # no block any OpenQASM text can hold
        ([], "X", "The qubit list is empty."),  # before the length
        ([0, 1, 2], "XY", "The length of the qubits list does not match the size of the Pauli operator string."),
        ([0, 1], "XQ", "Invalid Pauli operator: XQ"),
        ([0, 9], "IX", INVALID_QUBIT),
        ([-1], "Z", INVALID_QUBIT),
    ]
    before = qc.qasm3()
    for qubits, letters, message in cases:
        with pytest.raises(RuntimeError, match=re.escape(message)):
            qc.pauli(qubits, letters)
    assert qc.qasm3() == before  # a refused call changes nothing
    with pytest.raises(TypeError):  # a register is not a qubit list
        qc.pauli(qr, "XX")


def test_reset_and_barrier(layout):
    qc, qr, ar, outside = layout
    assert qc.reset(9) is None
    cases = [
        (qc.reset(2, "r"), zl.ResetGate, 1),
        (qc.reset([0, 9, 1], "r"), zl.ResetGate, 3),  # skipped elements still count
        (qc.reset([-1], "r"), zl.ResetGate, 1),
        (qc.reset(qr, "r"), zl.ResetGate, 2),
        (qc.reset(outside, "r"), zl.ResetGate, 5),
        (qc.reset(range(3), "r"), zl.ResetGate, 3),
        (qc.barrier("r"), zl.BarrierGate, 4),  # ancillas included
        (qc.barrier(label="r"), zl.BarrierGate, 4),
        (qc.barrier([0, 5, 1], "r"), zl.BarrierGate, 1),  # stops quietly at 5
        (qc.barrier([], "r"), zl.BarrierGate, 0),
        (qc.barrier(ar, "r"), zl.BarrierGate, 2),
        (qc.barrier(qubit_list=(1, 1, 0), label="r"), zl.BarrierGate, 3),
    ]
    for gate, cls, num_qubits in cases:
        assert type(gate) is cls
        assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == ("r", "r", num_qubits, 0)
    with pytest.raises(RuntimeError, match=re.escape(INVALID_QUBIT)):
        qc.barrier(outside)
    with pytest.raises(TypeError):
        qc.reset(-1)
    with pytest.raises(TypeError):
        qc.barrier(0)


def test_parameter():
    theta = zl.Parameter("theta")
    assert theta.name() == "theta"
    assert str(theta) == "theta[0]"
    assert repr(theta) == "Parameter(theta[0])"
    assert str(zl.Parameter("v[2]")) == "v[2][0]"
    with pytest.raises(TypeError):
        zl.Parameter(name="theta")
    with pytest.raises(TypeError):
        zl.Parameter(1)


def test_a_gate_keeps_its_circuit_alive_and_never_dangles():
    qc = zl.QuantumCircuit(2, 2)
    gate = qc.rx(0.5, [0, 1])
    circuit_ref = weakref.ref(qc)
    del qc
    gc.collect()
    assert circuit_ref() is not None  # held by the gate
    gate.c_if(1, 1)
    assert gate.condition() == "meas[1] == 1"
    del gate
    gc.collect()
    assert circuit_ref() is None  # and released with it
    # A None result keeps nothing alive.
    qc = zl.QuantumCircuit(1, 1)
    circuit_ref = weakref.ref(qc)
    assert qc.reset(5) is None
    del qc
    gc.collect()
    assert circuit_ref() is None


def test_int_angle_reaches_the_numeric_overload_in_the_second_pass():
    qc = zl.QuantumCircuit(1, 0)
    assert str(qc.rx(1, 0)) == gate_text("", "", False, 1, ["1"])
    assert str(qc.r(2, True, 0)) == gate_text("", "", False, 1, ["2", "1"])
    assert str(qc.u2(math.pi, -0.0, [0])) == gate_text("", "", False, 1, [text_of(math.pi), "-0"])
