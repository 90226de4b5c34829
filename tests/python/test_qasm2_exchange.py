"""OpenQASM 2 text travels between Qiskit and this library in both directions.

Qiskit's writer defines the gates qelib1.inc lacks (ryy, ecr, ...); our importer
reads such text into the same state. Our writer names registers and blocks as
OpenQASM 2 identifiers and defines the gates qelib1.inc lacks, so Qiskit's
reader and ours both read its text back into the original state. Random
circuits are seeded and small; states are compared up to global phase.
"""

import math
import random

import numpy as np
import pytest
import qiskit
import qiskit.qasm2
from qiskit.circuit.library import (
    C3SXGate,
    CSdgGate,
    CSGate,
    DCXGate,
    ECRGate,
    RC3XGate,
    RGate,
    RVGate,
    RYYGate,
    RZXGate,
    iSwapGate,
)
from qiskit.quantum_info import Operator, Statevector

import ZentrixLib as zl
from random_gate_circuits import our_state


def read_with_qiskit(text):
    return qiskit.qasm2.loads(text, custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


def assert_same_up_to_phase(actual, expected):
    # The simulator drops singular values whose square is below 1e-8, so its states
    # agree to about that; Qiskit's own states agree far more closely.
    assert actual.shape == expected.shape
    assert abs(np.vdot(expected, actual)) == pytest.approx(1.0, abs=1e-6)


def angle(rng):
    return rng.choice([math.pi / 4, -math.pi / 2, math.pi]) if rng.random() < 0.3 else rng.uniform(-7, 7)


# --- Qiskit writes, we read -------------------------------------------------------------------

def method(name):
    """Adds the gate through the circuit's method of that name: angles, then qubits."""
    return lambda c, a, q: getattr(c, name)(*a, *q)


# name: (qubit count, or None for 3 and more; angle count; add to a Qiskit circuit)


QISKIT_GATES = {name: (1, 0, method(name))
                for name in ["h", "x", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"]}
QISKIT_GATES.update({name: (1, count, method(name))
                     for name, count in [("p", 1), ("r", 2), ("rx", 1), ("ry", 1), ("rz", 1), ("u", 3)]})
QISKIT_GATES.update({name: (2, count, method(name)) for name, count in [
    ("cx", 0), ("cy", 0), ("cz", 0), ("ch", 0), ("cp", 1), ("crx", 1), ("cry", 1), ("crz", 1), ("cu", 4),
    ("csx", 0), ("cs", 0), ("csdg", 0), ("swap", 0), ("iswap", 0), ("dcx", 0), ("ecr", 0), ("rxx", 1),
    ("ryy", 1), ("rzz", 1), ("rzx", 1)]})
QISKIT_GATES.update({
    "ccx": (3, 0, method("ccx")),
    "cswap": (3, 0, method("cswap")),
    "rccx": (3, 0, method("rccx")),
    "rcccx": (4, 0, lambda c, a, q: c.append(RC3XGate(), q)),
    "c3sx": (4, 0, lambda c, a, q: c.append(C3SXGate(), q)),
    "mcx": (None, 0, lambda c, a, q: c.mcx(q[:-1], q[-1])),
})


def random_qiskit_circuit(seed, length=30):
    rng = random.Random(seed)
    width = rng.randint(3, 6)
    circuit = qiskit.QuantumCircuit(width)
    for qubit in range(width):
        circuit.u(0.3 + qubit, 0.7 * qubit, 0.2, qubit)
    names = [name for name, (count, _, _) in QISKIT_GATES.items() if (count or 3) <= width]
    for _ in range(length):
        count, angle_count, add = QISKIT_GATES[rng.choice(names)]
        qubits = rng.sample(range(width), count if count is not None else rng.randint(3, width))
        add(circuit, [angle(rng) for _ in range(angle_count)], qubits)
    return circuit


@pytest.mark.parametrize("seed", range(24))
def test_qiskit_text_is_read_into_qiskits_state(backend, seed):
    reference = random_qiskit_circuit(seed)
    imported = zl.QuantumCircuit.from_qasm_str(qiskit.qasm2.dumps(reference))
    assert_same_up_to_phase(our_state(backend, imported), Statevector(reference).data)


def test_gates_qiskit_defines_are_this_librarys_own():
    reference = qiskit.QuantumCircuit(3)
    reference.ecr(0, 1)
    reference.ryy(0.25, 1, 2)
    reference.cs(2, 0)
    reference.r(0.5, 0.25, 1)
    reference.delay(100, 0)
    imported = zl.QuantumCircuit.from_qasm_str(qiskit.qasm2.dumps(reference))
    assert imported.count_ops() == {"ecr": 1, "ryy": 1, "cs": 1, "r": 1, "delay": 1}
    lines = imported.qasm().splitlines()
    assert "ecr q[0], q[1];" in lines and "cs q[2], q[0];" in lines


# --- we write, Qiskit and we read -------------------------------------------------------------

def sub_block(name):
    # A circuit's block carries its classical bits; its gate takes qubits only.
    block = zl.QuantumCircuit(2, 2, name=name)
    block.h(0)
    block.ecr(0, 1)
    block.ryy(0.7, 1, 0)
    return block.to_gate()


# name: (qubit count, or None for 3 and more; angle count; add to a ZentrixLib circuit)
OUR_GATES = {name: (1, 0, method(name))
             for name in ["h", "x", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"]}
OUR_GATES.update({name: (1, count, method(name)) for name, count in [
    ("p", 1), ("rx", 1), ("ry", 1), ("rz", 1), ("u", 3), ("u1", 1), ("u2", 2), ("r", 2), ("rv", 3)]})
OUR_GATES.update({name: (2, count, method(name)) for name, count in [
    ("cx", 0), ("cy", 0), ("cz", 0), ("ch", 0), ("cp", 1), ("crx", 1), ("cry", 1), ("crz", 1), ("cu", 4),
    ("cu1", 1), ("cu3", 3), ("csx", 0), ("cs", 0), ("csdg", 0), ("swap", 0), ("iswap", 0), ("dcx", 0),
    ("ecr", 0), ("rxx", 1), ("ryy", 1), ("rzz", 1), ("rzx", 1)]})
OUR_GATES.update({
    "u0": (1, 0, lambda c, a, q: c.u0(2, *q)),
    "ccx": (3, 0, method("ccx")),
    "cswap": (3, 0, method("cswap")),
    "rccx": (3, 0, method("rccx")),
    "c3x": (4, 0, method("c3x")),
    "c3sqrtx": (4, 0, method("c3sqrtx")),
    "rc3x": (4, 0, method("rc3x")),
    "mcx": (None, 0, lambda c, a, q: c.mcx(q[:-1], q[-1])),
    "mcp": (None, 1, lambda c, a, q: c.mcp(*a, q[:-1], q[-1])),
    "mcrx": (None, 1, lambda c, a, q: c.mcrx(*a, q[:-1], q[-1])),
    "gms": (None, 1, lambda c, a, q: c.gms(*a, q)),
    "pauli": (None, 0, lambda c, a, q: c.pauli(q, "".join("XYZ"[i % 3] for i in range(len(q))))),
    "block": (2, 0, lambda c, a, q: c.compose(sub_block("Blk"), q, inplace=True)),
    "barrier": (None, 0, lambda c, a, q: c.barrier(list(q))),
})


def random_zentrix_circuit(seed, length=30):
    rng = random.Random(seed)
    width = rng.randint(3, 6)
    first = rng.randint(1, width - 1)
    # Register names that are no OpenQASM 2 identifiers, or clash once made one.
    circuit = zl.QuantumCircuit(zl.QuantumRegister(first, "Q"), zl.QuantumRegister(width - first, "2q"),
                                zl.ClassicalRegister(2, "C"))
    for qubit in range(width):
        circuit.u(0.3 + qubit, 0.7 * qubit, 0.2, qubit)
    names = [name for name, (count, _, _) in OUR_GATES.items() if (count or 3) <= width]
    for _ in range(length):
        count, angle_count, add = OUR_GATES[rng.choice(names)]
        qubits = rng.sample(range(width), count if count is not None else rng.randint(3, width))
        add(circuit, [angle(rng) for _ in range(angle_count)], qubits)
    return circuit


@pytest.mark.parametrize("seed", range(24))
def test_our_text_is_read_back_by_qiskit_and_by_us(backend, seed):
    circuit = random_zentrix_circuit(seed)
    expected = our_state(backend, circuit)
    text = circuit.qasm()
    assert_same_up_to_phase(Statevector(read_with_qiskit(text)).data, expected)
    assert_same_up_to_phase(our_state(backend, zl.QuantumCircuit.from_qasm_str(text)), expected)


# Each definition our writer emits for a gate outside qelib1.inc, checked as Qiskit reads it
# against Qiskit's own matrix of that gate, global phase included.
DEFINED = [
    ("r", lambda c: c.r(0.7, -1.3, 0), RGate(0.7, -1.3), 1),
    ("rv", lambda c: c.rv(0.4, -1.1, 2.3, 0), RVGate(0.4, -1.1, 2.3), 1),
    ("rv at zero", lambda c: c.rv(0, 0, 0, 0), RVGate(0, 0, 0), 1),
    ("rv about z", lambda c: c.rv(0, 0, 5.0, 0), RVGate(0, 0, 5.0), 1),
    ("rv by pi about x", lambda c: c.rv(math.pi, 0, 0, 0), RVGate(math.pi, 0, 0), 1),
    ("cs", lambda c: c.cs(0, 1), CSGate(), 2),
    ("csdg", lambda c: c.csdg(0, 1), CSdgGate(), 2),
    ("dcx", lambda c: c.dcx(0, 1), DCXGate(), 2),
    ("ecr", lambda c: c.ecr(0, 1), ECRGate(), 2),
    ("iswap", lambda c: c.iswap(0, 1), iSwapGate(), 2),
    ("ryy", lambda c: c.ryy(0.9, 0, 1), RYYGate(0.9), 2),
    ("rzx", lambda c: c.rzx(-2.1, 0, 1), RZXGate(-2.1), 2),
]


@pytest.mark.parametrize("name, add, gate, width", DEFINED, ids=[row[0] for row in DEFINED])
def test_definition_has_the_gates_unitary(name, add, gate, width):
    circuit = zl.QuantumCircuit(zl.QuantumRegister(width, "q"))
    add(circuit)
    text = circuit.qasm()
    assert f"\ngate {name.split()[0]}" in text
    np.testing.assert_allclose(Operator(read_with_qiskit(text)).data, Operator(gate).data, atol=1e-12)


def test_rv_with_other_values_gets_its_own_definition(backend):
    circuit = zl.QuantumCircuit(zl.QuantumRegister(2, "q"))
    circuit.rv(0.1, 0.2, 0.3, 0)
    circuit.rv(1.0, -2.0, 0.5, 1)
    circuit.rv(0.1, 0.2, 0.3, 1)
    text = circuit.qasm()
    calls = text.split("// Instructions\n")[1].splitlines()
    assert [line.split("(")[0] for line in calls] == ["rv_1", "rv_2", "rv_1"]
    reference = qiskit.QuantumCircuit(2)
    reference.append(RVGate(0.1, 0.2, 0.3), [0])
    reference.append(RVGate(1.0, -2.0, 0.5), [1])
    reference.append(RVGate(0.1, 0.2, 0.3), [1])
    assert_same_up_to_phase(Statevector(read_with_qiskit(text)).data, Statevector(reference).data)
    assert_same_up_to_phase(our_state(backend, zl.QuantumCircuit.from_qasm_str(text)), Statevector(reference).data)


def test_names_become_identifiers_that_qiskit_reads():
    circuit = zl.QuantumCircuit(zl.QuantumRegister(3, "Q"), zl.QuantumRegister(1, "q"), zl.QuantumRegister(1, "9a"),
                                zl.ClassicalRegister(1, "H"))
    circuit.gms(0.3, [0, 1, 2])
    block = zl.QuantumCircuit(2, 1, name="Bell")
    block.h(0)
    block.cx(0, 1)
    circuit.compose(block.to_gate(), [3, 4], inplace=True)
    text = circuit.qasm()
    read = read_with_qiskit(text)
    # A name that needs no change keeps it; the others are numbered around it.
    assert [reg.name for reg in read.qregs] == ["q_1", "q", "r_9a"]
    assert [reg.name for reg in read.cregs] == ["h_1"]
    assert {"gms", "bell"} <= set(read.count_ops())


# --- condition values of 32 bits and more -----------------------------------------------------

@pytest.mark.parametrize("width, value", [(33, 2**32 + 1), (64, 2**64 - 1)])
def test_wide_condition_values_round_trip(width, value):
    register = zl.ClassicalRegister(width, "c")
    circuit = zl.QuantumCircuit(zl.QuantumRegister(width, "q"), register)
    circuit.h(0)
    circuit.x(width - 1).c_if(register, value)
    text = circuit.qasm()
    assert f"if (c == {value}) x q[{width - 1}];" in text
    back = zl.QuantumCircuit.from_qasm_str(text)
    assert back.qasm() == text
    register, compared = read_with_qiskit(text).data[-1].operation.condition
    assert (register.name, register.size, compared) == ("c", width, value)


def test_qiskits_condition_on_a_wide_register_is_read():
    reference = qiskit.QuantumCircuit(qiskit.QuantumRegister(2, "q"), qiskit.ClassicalRegister(33, "c0"))
    with reference.if_test((reference.cregs[0], 2**32 + 1)):
        reference.ecr(0, 1)
    imported = zl.QuantumCircuit.from_qasm_str(qiskit.qasm2.dumps(reference))
    assert imported.qasm().endswith("\n// Instructions\nif (c0 == 4294967297) ecr q[0], q[1];\n")


def test_a_condition_value_beyond_64_bits_is_refused(capsys):
    text = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\ncreg c[64];\nif (c == 18446744073709551616) x q[0];\n'
    with pytest.raises(RuntimeError):
        zl.QuantumCircuit.from_qasm_str(text)
    assert capsys.readouterr().out.startswith("Error E12: ")
