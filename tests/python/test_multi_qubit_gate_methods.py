"""The gates on three or more qubits seen from Python: classes, argument names,
overloads and what they refuse (their records are in the module-wide reference).
Their blocks and unitaries are checked in the C++ tests, which can read them;
here their effect is checked through the QASM text that Qiskit reads back."""

import math
import re

import numpy as np
import pytest
import qiskit
import qiskit.qasm2
from qiskit.circuit.library import C3SXGate, RC3XGate
from qiskit.quantum_info import Operator

import ZentrixLib as zl

C2T = ("control_qubit1", "control_qubit2", "target_qubit")
CT2 = ("control_qubit", "target_qubit1", "target_qubit2")
C3T = ("control_qubit1", "control_qubit2", "control_qubit3", "target_qubit")
C4T = ("control_qubit1", "control_qubit2", "control_qubit3", "control_qubit4", "target_qubit")

# name: (class, qubit argument names)
FIXED = {
    "ccx": (zl.CCXGate, C2T),
    "toffoli": (zl.CCXGate, C2T),
    "ccz": (zl.CCZGate, C2T),
    "cswap": (zl.CSWAPGate, CT2),
    "fredkin": (zl.CSWAPGate, CT2),
    "rccx": (zl.RCCXGate, C2T),
    "rcccx": (zl.RCCCXGate, C3T),
    "rc3x": (zl.RCCCXGate, C3T),
    "c3sqrtx": (zl.C3SQRTX, C3T),
    "c3x": (zl.MCXGate, C3T),
    "c4x": (zl.MCXGate, C4T),
}

# name: (class, angle names, has use_basis_gates)
ANGLED = {
    "mcp": (zl.MCPGate, ("lambda",), False),
    "mcr1": (zl.MCR1Gate, ("lambda",), True),
    "mcrx": (zl.MCRXGate, ("lambda",), True),
    "mcry": (zl.MCRYGate, ("lambda",), True),
    "mcrz": (zl.MCRZGate, ("lambda",), True),
    "mcu3": (zl.MCU3Gate, ("theta", "phi", "lambda"), True),
}

LISTED = {
    "mct": zl.MCXGate,
    "mcx": zl.MCXGate,
    "mcy": zl.MCYGate,
    "mcz": zl.MCZGate,
    "mch": zl.MCHGate,
    "mcsgate": zl.MCSGate,
    "mctgate": zl.MCTGate,
}


@pytest.fixture
def qc():
    return zl.QuantumCircuit(zl.QuantumRegister(5, "q"), zl.ClassicalRegister(1, "c"))


@pytest.mark.parametrize("name", list(FIXED))
def test_fixed_qubit_gates(qc, name):
    cls, qubit_names = FIXED[name]
    method = getattr(qc, name)
    gate = method(*range(len(qubit_names)), "lab")
    assert type(gate) is cls
    assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == ("lab", "lab", len(qubit_names), 0)
    assert method(**{n: q for n, q in zip(qubit_names, reversed(range(len(qubit_names))))}).label == ""
    size = qc.size()
    with pytest.raises(TypeError):
        method(*range(len(qubit_names) - 1))
    with pytest.raises(RuntimeError, match="^Invalid qubit passed to the gate instruction.$"):
        method(*([0] * len(qubit_names)))
    assert qc.size() == size


@pytest.mark.parametrize("name", list(ANGLED))
def test_angle_gates_choose_their_overload(qc, name):
    cls, angles, basis_flag = ANGLED[name]
    method = getattr(qc, name)
    numbers = [0.5, 0.25, 0.125][: len(angles)]
    gate = method(*numbers, [3, 1, 3], 0, label="g")
    assert type(gate) is cls and gate.num_qubits == 3 and gate.is_parameterized() is False
    assert "'0.5'" in str(gate)
    symbols = [zl.Parameter(n) for n in "abc"][: len(angles)]
    assert method(*symbols, [1], 0).is_parameterized() is True
    assert method(*range(1, len(angles) + 1), [2], 0).is_parameterized() is False  # ints take the number form
    if len(angles) > 1:
        with pytest.raises(TypeError):
            method(symbols[0], *numbers[1:], [1], 0)
    keywords = dict(zip(angles, numbers), control_qubits=[1, 2], target_qubit=0)
    if basis_flag:
        keywords["use_basis_gates"] = True
    assert type(method(**keywords)) is cls


@pytest.mark.parametrize("name", list(LISTED))
def test_listed_control_gates(qc, name):
    cls = LISTED[name]
    method = getattr(qc, name)
    controls = [3, 1, 3]
    gate = method(controls, 0)
    assert controls == [3, 1, 3]  # the caller's list is left alone
    assert type(gate) is cls and gate.num_qubits == 3 and gate.label == ""
    assert type(method((1, 2), 0, [4], "any", "lab")) is cls
    assert method(control_qubits=[2], target_qubit=0, ancilla_qubits=[], mode="noancilla", label="x").name == "x"
    size = qc.size()
    for bad in ((1, 0), ([1], -1), (zl.QuantumRegister(2), 0)):
        with pytest.raises(TypeError):
            method(*bad)
    assert qc.size() == size


@pytest.mark.parametrize("call, message", [
    (lambda c: c.mcx([], 9), "The control qubit list is empty."),
    (lambda c: c.mcx([0, 1], 1), "The target qubit is found in the control qubits list."),
    (lambda c: c.mcrx(0.5, [0], 5), "Invalid Parameter passed to the gate instruction."),
    (lambda c: c.mcz([0, 9], 1), "Invalid Qubit Vector Parameter passed to the gate instruction."),
    (lambda c: c.mcp(0.5, [], 0), "Invalid qubit passed to the gate instruction."),
    (lambda c: c.mcp(zl.Parameter("p"), [], 0), "The control qubits list is empty."),
    (lambda c: c.c3x(0, 1, 2, 5), "Invalid Parameter passed to the gate instruction."),
    (lambda c: c.gms(0.5, [5, 5]), "The qubit list is not unique."),
    # A block on no qubit is no statement a text can hold.
    (lambda c: c.gms(0.5, []), "The qubit list is empty."),
    (lambda c: c.ms(zl.Parameter("t"), []), "The qubit list is empty."),
])
def test_refusals(qc, call, message):
    with pytest.raises(RuntimeError, match=f"^{re.escape(message)}$"):
        call(qc)
    assert qc.size() == 0


def test_a_repeated_qubit_is_refused_before_anything_changes():
    circuit = zl.QuantumCircuit(22, 1)
    with pytest.raises(ValueError, match="^The qubit list holds qubit 1 more than once.$"):
        circuit.pauli([1, 0, 1], "XYZ")
    assert circuit.size() == 0


def test_repeated_controls_count_once():
    # A control listed twice controls once: the block is the one of the distinct controls.
    for name in ("mcx", "mctgate", "mch"):
        twice, once = zl.QuantumCircuit(4), zl.QuantumCircuit(4)
        getattr(twice, name)([2, 1, 2, 3, 1], 0)
        getattr(once, name)([1, 2, 3], 0)
        body = lambda c: c.qasm3().split("*/", 1)[1]  # past the header, which names the circuit
        assert body(twice) == body(once)


def test_gms_and_ms(qc):
    for name in ("gms", "ms"):
        method = getattr(qc, name)
        gate = method(0.5, [2, 0, 1])
        assert type(gate) is zl.GMSGate and gate.num_qubits == 3 and gate.label == ""
        symbolic = method(theta=zl.Parameter("t"), qubit_list=(0, 1), label="ms1")
        assert symbolic.is_parameterized() is True and symbolic.name == "ms1"


def test_use_basis_gates_changes_nothing():
    texts = []
    for flag in (False, True):
        circuit = zl.QuantumCircuit(4, 0)
        circuit.mcrx(0.3, [0, 1], 2, flag)
        circuit.mcu3(0.1, 0.2, 0.3, [2, 0, 1], 3, use_basis_gates=flag)
        texts.append(circuit.qasm())
    assert texts[0] == texts[1]


def operator_of(circuit):
    """The unitary of our circuit as Qiskit reads its QASM text."""
    read = qiskit.qasm2.loads(circuit.qasm(), custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)
    return Operator(read.remove_final_measurements(inplace=False))


def controlled(gate, controls, target, width):
    reference = qiskit.QuantumCircuit(width)
    reference.append(gate.control(len(controls), annotated=False), [*controls, target])
    return Operator(reference)


@pytest.mark.parametrize("count", [2, 3, 5])
def test_multi_controlled_gates_are_the_controlled_gates(count):
    lib = qiskit.circuit.library
    theta, phi, lam = 0.7, -1.3, 2.1
    controls, target, width = list(range(1, count + 1)), 0, count + 1
    cases = [
        (lambda c: c.mcy(controls, target), lib.YGate()),
        (lambda c: c.mch(controls, target), lib.HGate()),
        (lambda c: c.mcsgate(controls, target), lib.SGate()),
        (lambda c: c.mctgate(controls, target), lib.TGate()),
        (lambda c: c.mcu3(theta, phi, lam, controls, target), lib.U3Gate(theta, phi, lam)),
        (lambda c: c.mcrz(theta, controls, target), lib.PhaseGate(theta)),  # the phase form, on purpose
    ]
    for add, gate in cases:
        ours = zl.QuantumCircuit(width, 0)
        add(ours)
        assert np.allclose(operator_of(ours).data, controlled(gate, controls, target, width).data, atol=1e-9), gate.name


def test_three_control_gates_match_qiskit():
    for name, gate in (("c3sqrtx", C3SXGate()), ("rc3x", RC3XGate())):
        ours = zl.QuantumCircuit(4, 0)
        getattr(ours, name)(2, 0, 3, 1)
        reference = qiskit.QuantumCircuit(4)
        reference.append(gate, [2, 0, 3, 1])
        assert np.allclose(operator_of(ours).data, Operator(reference).data, atol=1e-9), name


def test_parameter_forms_bind_to_the_number_forms():
    a, b, c = (zl.Parameter(n) for n in "abc")
    symbolic = zl.QuantumCircuit(4, 0)
    numeric = zl.QuantumCircuit(4, 0)
    symbolic.mcu3(a, b, c, [0, 1, 2], 3)
    numeric.mcu3(0.4, 0.5, 0.6, [0, 1, 2], 3)
    symbolic.mcrz(a, [3, 1], 0)
    numeric.mcrz(0.4, [3, 1], 0)
    symbolic.mcry(b, [0, 2], 3)
    numeric.mcry(0.5, [0, 2], 3)
    bound = symbolic.assign_parameters({"a": 0.4, "b": 0.5, "c": 0.6})
    assert np.allclose(operator_of(bound).data, operator_of(numeric).data, atol=1e-9)
