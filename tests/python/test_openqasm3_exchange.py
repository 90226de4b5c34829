"""OpenQASM 3 text that other tools read: qasm3() defines, after its include, every
gate it calls that stdgates.inc lacks, so Qiskit's importer reads each text into the
state this library computes; our own reader reads it back too, a unitary's matrix
to the last bit. Random circuits are seeded and small.
"""

import math
import random

import numpy as np
import pytest
import qiskit
import qiskit.qasm3
from qiskit.circuit import library as qiskit_gates
from qiskit.quantum_info import Operator, Statevector

import ZentrixLib as zl
from random_gate_circuits import KINDS, build_ours, build_theirs, our_state, random_unitary


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


def fidelity(a, b):
    return abs(np.vdot(a, b)) ** 2 / (np.vdot(a, a).real * np.vdot(b, b).real)


def read_ours(text):
    return zl.OpenQASM().loads(text)


def instructions(text):
    return text.split("// Instructions\n")[1]


# --- every gate kind but unitary, read by Qiskit and by us --------------------------------------

WRITTEN_KINDS = sorted(kind for kind in KINDS if kind != "unitary")


def random_ops(seed, width=6, depth=24):
    rng = random.Random(seed)
    # Rotations first, so that every gate acts on a state with phases to get wrong.
    ops = [("u", [rng.uniform(-3, 3) for _ in range(3)], [q]) for q in range(width)]
    for _ in range(depth):
        kind = rng.choice(WRITTEN_KINDS)
        count, angles = KINDS[kind]
        qubits = rng.sample(range(width), rng.randint(*count) if isinstance(count, tuple) else count)
        values = ["".join(rng.choice("IXYZ") for _ in qubits)] if kind == "pauli" else [
            rng.uniform(-4, 4) for _ in range(angles)]
        ops.append((kind, values, qubits))
    return ops


@pytest.mark.parametrize("seed", range(16))
def test_every_text_is_read_by_qiskit_and_by_us_into_the_circuits_state(backend, seed):
    ops = random_ops(seed)
    circuit = build_ours(zl, 6, ops)
    text = circuit.qasm3()
    qiskits = Statevector(qiskit.qasm3.loads(text)).data
    # The text means the circuit exactly: Qiskit's state of it is Qiskit's state of the same gates.
    assert fidelity(qiskits, Statevector(build_theirs(6, ops)).data) > 1 - 1e-9
    # The simulator keeps the singular values whose square exceeds 1e-8, so its states agree to about that.
    ours = our_state(backend, circuit)
    assert fidelity(qiskits, ours) > 1 - 1e-7
    assert fidelity(our_state(backend, read_ours(text)), ours) > 1 - 1e-7


def test_the_random_texts_call_every_gate_that_needs_a_definition():
    called = set()
    for seed in range(16):
        text = build_ours(zl, 6, random_ops(seed)).qasm3()
        called |= {line.split()[1].split("(")[0] for line in text.splitlines() if line.startswith("gate ")}
    assert {"sxdg", "r", "rv", "u", "cs", "csdg", "csx", "cu1", "cu3", "dcx", "ecr", "iswap", "rxx", "ryy", "rzx",
            "rzz", "rccx", "rc3x", "c3x", "c3sqrtx", "c4x"} <= {name.split("_")[0] for name in called}


# --- each definition, as Qiskit reads it, is Qiskit's gate, global phase included -------------------

def one_gate(width, add):
    circuit = zl.QuantumCircuit(zl.QuantumRegister(width, "q"))
    add(circuit)
    return circuit


DEFINED = [
    ("sxdg", lambda c: c.sxdg(0), qiskit_gates.SXdgGate(), 1),
    ("r", lambda c: c.r(0.7, -1.3, 0), qiskit_gates.RGate(0.7, -1.3), 1),
    ("rv", lambda c: c.rv(0.4, -1.1, 2.3, 0), qiskit_gates.RVGate(0.4, -1.1, 2.3), 1),
    ("u", lambda c: c.u(0.7, -1.3, 2.9, 0), qiskit_gates.UGate(0.7, -1.3, 2.9), 1),
    ("u", lambda c: c.u3(-0.2, 1.1, 0.4, 0), qiskit_gates.U3Gate(-0.2, 1.1, 0.4), 1),
    ("u0", lambda c: c.u0(2, 0), qiskit_gates.IGate(), 1),
    ("cs", lambda c: c.cs(0, 1), qiskit_gates.CSGate(), 2),
    ("csdg", lambda c: c.csdg(0, 1), qiskit_gates.CSdgGate(), 2),
    ("csx", lambda c: c.csx(0, 1), qiskit_gates.CSXGate(), 2),
    ("cu1", lambda c: c.cu1(0.9, 0, 1), qiskit_gates.CU1Gate(0.9), 2),
    ("cu3", lambda c: c.cu3(0.9, -0.4, 2.2, 0, 1), qiskit_gates.CU3Gate(0.9, -0.4, 2.2), 2),
    ("dcx", lambda c: c.dcx(0, 1), qiskit_gates.DCXGate(), 2),
    ("ecr", lambda c: c.ecr(0, 1), qiskit_gates.ECRGate(), 2),
    ("iswap", lambda c: c.iswap(0, 1), qiskit_gates.iSwapGate(), 2),
    ("rxx", lambda c: c.rxx(0.9, 0, 1), qiskit_gates.RXXGate(0.9), 2),
    ("ryy", lambda c: c.ryy(0.9, 0, 1), qiskit_gates.RYYGate(0.9), 2),
    ("rzx", lambda c: c.rzx(-2.1, 0, 1), qiskit_gates.RZXGate(-2.1), 2),
    ("rzz", lambda c: c.rzz(-2.1, 0, 1), qiskit_gates.RZZGate(-2.1), 2),
    ("rccx", lambda c: c.rccx(0, 1, 2), qiskit_gates.RCCXGate(), 3),
    ("rc3x", lambda c: c.rc3x(0, 1, 2, 3), qiskit_gates.RC3XGate(), 4),
    ("c3x", lambda c: c.c3x(0, 1, 2, 3), qiskit_gates.C3XGate(), 4),
    ("c3sqrtx", lambda c: c.c3sqrtx(0, 1, 2, 3), qiskit_gates.C3SXGate(), 4),
    ("c4x", lambda c: c.c4x(0, 1, 2, 3, 4), qiskit_gates.C4XGate(), 5),
]
# A kind only our reader makes: read from a call of its word.
READ = [("ct", "ct q[0], q[1];", qiskit_gates.CPhaseGate(math.pi / 4), 2)]


def header(width):
    return f'OPENQASM 3;\ninclude "stdgates.inc";\nqubit[{width}] q;\n'


@pytest.mark.parametrize("name, make, gate, width",
                         [(n, lambda w=w, a=a: one_gate(w, a), g, w) for n, a, g, w in DEFINED] +
                         [(n, lambda w=w, t=t: read_ours(header(w) + t), g, w) for n, t, g, w in READ],
                         ids=[row[0] for row in DEFINED + READ])
def test_definition_is_the_gate_as_qiskit_reads_it(backend, name, make, gate, width):
    our_state(backend, zl.QuantumCircuit(1))  # circuits are built in double precision from here on
    circuit = make()
    text = circuit.qasm3()
    definitions = text.split('include "stdgates.inc";\n')[1].split("\n// Register definitions")[0]
    assert [line.split()[1].split("(")[0] for line in definitions.splitlines()] == [name]
    read = Operator(qiskit.qasm3.loads(text)).data
    np.testing.assert_allclose(read, Operator(gate).data, atol=1e-12)
    np.testing.assert_allclose(read, our_unitary(backend, circuit, width), atol=1e-12)


def our_unitary(backend, circuit, width):
    """The matrix this library applies, global phase included: its run from each basis state."""
    columns = []
    for basis in range(2 ** width):
        prepared = zl.QuantumCircuit(zl.QuantumRegister(width, "q"))
        for qubit in range(width):
            if basis >> qubit & 1:
                prepared.x(qubit)
        prepared.compose(circuit, list(range(width)), inplace=True)
        columns.append(our_state(backend, prepared))
    return np.array(columns).T


def test_only_the_gates_called_are_defined_each_once():
    circuit = zl.QuantumCircuit(3)
    circuit.ecr(0, 1)
    circuit.h(2)
    circuit.ecr(1, 2)
    circuit.rxx(0.5, 0, 2)
    circuit.rccx(0, 1, 2)  # its body's gates are not written, so not defined
    text = circuit.qasm3()
    assert [line.split()[1] for line in text.splitlines() if line.startswith("gate ")] == ["ecr", "rxx(p0)", "rccx"]
    plain = zl.QuantumCircuit(2)
    plain.h(0)
    plain.cx(0, 1)
    assert 'include "stdgates.inc";\n\n// Register definitions\n' in plain.qasm3()


# --- texts that define such gates themselves are written with definitions again -------------------

def qiskit_circuit(seed, width=4, depth=20):
    rng = random.Random(seed)
    circuit = qiskit.QuantumCircuit(width)
    for qubit in range(width):
        circuit.u(0.3 + qubit, 0.7 * qubit, 0.2, qubit)
    gates = [(qiskit_gates.SXdgGate, 1, 0), (qiskit_gates.RCCXGate, 3, 0), (qiskit_gates.ECRGate, 2, 0),
             (qiskit_gates.RYYGate, 2, 1), (qiskit_gates.RZXGate, 2, 1), (qiskit_gates.RXXGate, 2, 1),
             (qiskit_gates.RZZGate, 2, 1), (qiskit_gates.iSwapGate, 2, 0), (qiskit_gates.CSXGate, 2, 0),
             (qiskit_gates.DCXGate, 2, 0), (qiskit_gates.RGate, 1, 2), (qiskit_gates.C3XGate, 4, 0),
             (qiskit_gates.RC3XGate, 4, 0), (qiskit_gates.C3SXGate, 4, 0), (qiskit_gates.HGate, 1, 0)]
    for _ in range(depth):
        gate, qubits, angles = rng.choice(gates)
        circuit.append(gate(*[rng.uniform(-3, 3) for _ in range(angles)]), rng.sample(range(width), qubits))
    return circuit


@pytest.mark.parametrize("seed", range(6))
def test_qiskits_text_read_and_written_again_is_read_by_qiskit(backend, seed):
    reference = qiskit_circuit(seed)
    read = read_ours(qiskit.qasm3.dumps(reference))
    expected = Statevector(reference).data
    assert fidelity(our_state(backend, read), expected) > 1 - 1e-9
    assert fidelity(Statevector(qiskit.qasm3.loads(read.qasm3())).data, expected) > 1 - 1e-9


# --- unitary: every bit of the matrix, read back by our reader ----------------------------------

def written_entries(text):
    """The entries of each unitary line of a text, as complex numbers."""
    lines = [line for line in instructions(text).splitlines() if line.startswith("unitary(")]
    return [[complex(e.replace("im", "j")) for e in line[len("unitary("):line.index(") ")].split(", ")]
            for line in lines]


def test_unitaries_round_trip_through_our_reader(backend):
    our_state(backend, zl.QuantumCircuit(1))  # circuits are built in double precision from here on
    rng = random.Random(7)
    circuit = zl.QuantumCircuit(4)
    for step in range(12):
        circuit.unitary(*random_unitary(rng), step % 4)
        circuit.cx(step % 4, (step + 1) % 4)
    circuit.unitary(1e-300 + 1j, -0.0, 5e-324j, 1.0, 0)  # tiny parts are written all the same
    text = circuit.qasm3()
    read = read_ours(text)
    assert written_entries(read.qasm3()) == written_entries(text)
    np.testing.assert_allclose(our_state(backend, read), our_state(backend, circuit), rtol=0, atol=1e-12)


def test_unitary_entries_are_written_to_the_last_bit(backend):
    our_state(backend, zl.QuantumCircuit(1))  # circuits are built in double precision from here on
    a, c = 0.1 + 0.2j, math.sqrt(0.95) * complex(math.cos(1 / 3), math.sin(1 / 3))
    entries = [a, -c.conjugate(), c, a.conjugate()]  # unitary, its parts of many digits
    circuit = zl.QuantumCircuit(1)
    circuit.unitary(*entries, 0)
    assert written_entries(circuit.qasm3()) == [entries]
    assert circuit.qasm().count("unitary([[0.100000+j0.200000, ") == 1  # OpenQASM 2 text keeps its form


@pytest.mark.parametrize("line, entries", [
    ("unitary(0, 1, 1, 0) q[0];", [0, 1, 1, 0]),
    ("unitary(1im, 0, 0, -1im) q[0];", [1j, 0, 0, -1j]),
    ("inv @ unitary(0.6, 0.8, 0.8im, -0.6im) q[0];", [0.6, -0.8j, 0.8, 0.6j]),
])
def test_our_reader_reads_a_unitary_call(line, entries):
    zl.ZentrixProvider().get_backend("cedar_zentrix", precision="double")  # circuits built after it are double
    assert written_entries(read_ours(header(1) + line).qasm3()) == [entries]


@pytest.mark.parametrize("line", ["unitary(1, 0, 0) q[0];", "unitary(1, 0, 0, 1) q[0], q[1];",
                                  "ctrl @ unitary(1, 0, 0, 1) q[0], q[1];"])
def test_our_reader_refuses_a_malformed_unitary_call(line, capsys):
    with pytest.raises(RuntimeError):
        read_ours(header(2) + line)


def test_a_program_may_define_its_own_unitary():
    read = read_ours(header(1) + "gate unitary(a, b, c, d) x { rx(a) x; }\nunitary(0.5, 0, 0, 0) q[0];")
    assert instructions(read.qasm3()) == "rx(5.00000000000000000e-01) q[0];\n"


def test_a_unitary_that_is_not_finite_never_enters_a_circuit():
    circuit = zl.QuantumCircuit(1)
    with pytest.raises(ValueError, match='^unitary: argument "element00" is nan, not a finite number.$'):
        circuit.unitary(float("nan"), 0, 0, 1, 0)
    assert circuit.size() == 0 and "unitary" not in circuit.qasm3()
