"""OpenQASM 2 text written by QuantumCircuit.qasm is read back, by Qiskit and by
this library's importer, into circuits with the same quantum state.

Random circuits are built twice, in ZentrixLib and independently in Qiskit; the
QASMBench small corpus is imported and compared with Qiskit's own reading of the
source. Final measurements are removed; register conditions are resolved before
simulating (no measurement precedes them, so every classical bit is 0). States
are compared up to global phase, as density matrices when a circuit resets.

The module needs the gate methods, the multi-controlled gates and the QASM 2
importer; a missing one fails the tests that use it.
"""

import glob
import math
import os
import random

import numpy as np
import pytest
import qiskit
import qiskit.qasm2
from qiskit.circuit import IfElseOp
from qiskit.circuit.library import (
    C3SXGate,
    C3XGate,
    C4XGate,
    CU1Gate,
    CU3Gate,
    RC3XGate,
    U1Gate,
    U2Gate,
)
from qiskit.quantum_info import DensityMatrix, Statevector

from corpus_paths import corpus_dir

import ZentrixLib as zl

# The public circuits copied into tests/data/corpus (see its README).
CORPUS = str(corpus_dir() / "qasmbench" / "small")

NUM_QUBITS = 5
NUM_CLBITS = 3


def require_methods(*names):
    missing = [name for name in names if not hasattr(zl.QuantumCircuit, name)]
    assert not missing, "QuantumCircuit lacks " + ", ".join(missing)


def qasm2_importer():
    assert hasattr(zl, "qasm2"), "the QASM 2 importer is not registered"
    return zl.qasm2()


def read_with_qiskit(text):
    # The legacy gate set is qelib1.inc as this library and older Qiskit know it (u0, rc3x, c3sqrtx, ...).
    return qiskit.qasm2.loads(text, custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)


def resolve_conditions(circuit):
    """The circuit with every register condition decided for all-zero classical bits."""
    resolved = circuit.copy_empty_like()
    for instruction in circuit.data:
        operation = instruction.operation
        if isinstance(operation, IfElseOp):
            register, value = operation.condition
            assert isinstance(register, qiskit.ClassicalRegister), "single-bit condition"
            if value == 0:
                body = operation.params[0]
                mapping = dict(zip(body.qubits, instruction.qubits))
                for inner in body.data:
                    resolved.append(inner.operation, [mapping[q] for q in inner.qubits])
            continue
        resolved.append(operation, instruction.qubits, instruction.clbits)
    return resolved


def prepared(circuit):
    return resolve_conditions(circuit.remove_final_measurements(inplace=False))


def assert_same_state(text, reference):
    actual, expected = prepared(read_with_qiskit(text)), prepared(reference)
    if "reset" in actual.count_ops() or "reset" in expected.count_ops():
        np.testing.assert_allclose(DensityMatrix(actual).data, DensityMatrix(expected).data, atol=1e-8)
    else:
        # Pure states: equal up to global phase exactly when their overlap has modulus 1.
        overlap = np.vdot(Statevector(expected).data, Statevector(actual).data)
        assert abs(overlap) == pytest.approx(1.0, abs=1e-9)


# --- random circuits -------------------------------------------------------------------------

def angle(rng):
    # Multiples of pi/4 exercise the symbolic texts, the others the 17-digit ones.
    return rng.choice([math.pi / 4, -math.pi / 2, math.pi, 2 * math.pi]) if rng.random() < 0.3 else rng.uniform(-7, 7)


def distinct(rng, count):
    return rng.sample(range(NUM_QUBITS), count)


# name: (qubit count, angle count, add to a ZentrixLib circuit, add to a Qiskit circuit)
FIXED = ["h", "x", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"]
GATES = {name: (1, 0, lambda z, a, q, n=name: getattr(z, n)(*q), lambda r, a, q, n=name: getattr(r, n)(*q))
         for name in FIXED}
GATES.update({
    "p": (1, 1, lambda z, a, q: z.p(*a, *q), lambda r, a, q: r.p(*a, *q)),
    "rx": (1, 1, lambda z, a, q: z.rx(*a, *q), lambda r, a, q: r.rx(*a, *q)),
    "ry": (1, 1, lambda z, a, q: z.ry(*a, *q), lambda r, a, q: r.ry(*a, *q)),
    "rz": (1, 1, lambda z, a, q: z.rz(*a, *q), lambda r, a, q: r.rz(*a, *q)),
    "u": (1, 3, lambda z, a, q: z.u(*a, *q), lambda r, a, q: r.u(*a, *q)),
    "u1": (1, 1, lambda z, a, q: z.u1(*a, *q), lambda r, a, q: r.append(U1Gate(*a), q)),
    "u2": (1, 2, lambda z, a, q: z.u2(*a, *q), lambda r, a, q: r.append(U2Gate(*a), q)),
    # u0 is the identity; Qiskit reads its argument as a whole number of delay steps.
    "u0": (1, 0, lambda z, a, q: z.u0(2, *q), lambda r, a, q: r.id(*q)),
    "cx": (2, 0, lambda z, a, q: z.cx(*q), lambda r, a, q: r.cx(*q)),
    "cy": (2, 0, lambda z, a, q: z.cy(*q), lambda r, a, q: r.cy(*q)),
    "cz": (2, 0, lambda z, a, q: z.cz(*q), lambda r, a, q: r.cz(*q)),
    "ch": (2, 0, lambda z, a, q: z.ch(*q), lambda r, a, q: r.ch(*q)),
    "csx": (2, 0, lambda z, a, q: z.csx(*q), lambda r, a, q: r.csx(*q)),
    "swap": (2, 0, lambda z, a, q: z.swap(*q), lambda r, a, q: r.swap(*q)),
    "cp": (2, 1, lambda z, a, q: z.cp(*a, *q), lambda r, a, q: r.cp(*a, *q)),
    "crx": (2, 1, lambda z, a, q: z.crx(*a, *q), lambda r, a, q: r.crx(*a, *q)),
    "cry": (2, 1, lambda z, a, q: z.cry(*a, *q), lambda r, a, q: r.cry(*a, *q)),
    "crz": (2, 1, lambda z, a, q: z.crz(*a, *q), lambda r, a, q: r.crz(*a, *q)),
    "cu1": (2, 1, lambda z, a, q: z.cu1(*a, *q), lambda r, a, q: r.append(CU1Gate(*a), q)),
    "cu3": (2, 3, lambda z, a, q: z.cu3(*a, *q), lambda r, a, q: r.append(CU3Gate(*a), q)),
    "cu": (2, 4, lambda z, a, q: z.cu(*a, *q), lambda r, a, q: r.cu(*a, *q)),
    "rxx": (2, 1, lambda z, a, q: z.rxx(*a, *q), lambda r, a, q: r.rxx(*a, *q)),
    "rzz": (2, 1, lambda z, a, q: z.rzz(*a, *q), lambda r, a, q: r.rzz(*a, *q)),
    "ccx": (3, 0, lambda z, a, q: z.ccx(*q), lambda r, a, q: r.ccx(*q)),
    "cswap": (3, 0, lambda z, a, q: z.cswap(*q), lambda r, a, q: r.cswap(*q)),
    "rccx": (3, 0, lambda z, a, q: z.rccx(*q), lambda r, a, q: r.rccx(*q)),
    "c3x": (4, 0, lambda z, a, q: z.c3x(*q), lambda r, a, q: r.append(C3XGate(), q)),
    "c3sqrtx": (4, 0, lambda z, a, q: z.c3sqrtx(*q), lambda r, a, q: r.append(C3SXGate(), q)),
    "rc3x": (4, 0, lambda z, a, q: z.rc3x(*q), lambda r, a, q: r.append(RC3XGate(), q)),
    "c4x": (5, 0, lambda z, a, q: z.c4x(*q), lambda r, a, q: r.append(C4XGate(), q)),
    # Multi-controlled gates: the last qubit is the target, the others the controls.
    "mcx": (None, 0, lambda z, a, q: z.mcx(q[:-1], q[-1]), lambda r, a, q: r.mcx(q[:-1], q[-1])),
    "mcp": (None, 1, lambda z, a, q: z.mcp(*a, q[:-1], q[-1]), lambda r, a, q: r.mcp(*a, q[:-1], q[-1])),
    "mcrx": (None, 1, lambda z, a, q: z.mcrx(*a, q[:-1], q[-1]), lambda r, a, q: r.mcrx(*a, q[:-1], q[-1])),
    "mcry": (None, 1, lambda z, a, q: z.mcry(*a, q[:-1], q[-1]), lambda r, a, q: r.mcry(*a, q[:-1], q[-1])),
    # This library's mcrz is the phase form diag(1, E(theta)), Qiskit's mcp, not its mcrz.
    "mcrz": (None, 1, lambda z, a, q: z.mcrz(*a, q[:-1], q[-1]), lambda r, a, q: r.mcp(*a, q[:-1], q[-1])),
    "reset": (1, 0, lambda z, a, q: z.reset(*q), lambda r, a, q: r.reset(*q)),
    "barrier": (None, 0, lambda z, a, q: z.barrier(list(q)), lambda r, a, q: r.barrier(*q)),
})


ONE_QUBIT_SET = FIXED + ["p", "rx", "ry", "rz", "u", "u1", "u2", "u0", "reset", "barrier"]
FULL_SET = sorted(GATES)


def random_circuits(seed, length, names):
    """The same random circuit in ZentrixLib and in Qiskit; with measure, ending in measurements."""
    rng = random.Random(seed)
    qr, cr = zl.QuantumRegister(NUM_QUBITS, "q"), zl.ClassicalRegister(NUM_CLBITS, "c")
    ours = zl.QuantumCircuit(qr, cr, name=f"random_{seed}")
    ref_q, ref_c = qiskit.QuantumRegister(NUM_QUBITS, "q"), qiskit.ClassicalRegister(NUM_CLBITS, "c")
    reference = qiskit.QuantumCircuit(ref_q, ref_c)
    # A first layer that makes diagonal gates visible; resets are rare, as each erases its qubit's past.
    for qubit in range(NUM_QUBITS):
        ours.u(0.3 + qubit, 0.7 * qubit, 0.2, qubit)
        reference.u(0.3 + qubit, 0.7 * qubit, 0.2, qubit)
    unitary_names = [name for name in names if name != "reset"]
    for _ in range(length):
        name = "reset" if "reset" in names and rng.random() < 0.02 else rng.choice(unitary_names)
        count, angle_count, add_ours, add_reference = GATES[name]
        qubits = distinct(rng, count if count is not None else rng.randint(2, NUM_QUBITS))
        angles = [angle(rng) for _ in range(angle_count)]
        gate = add_ours(ours, angles, qubits)
        if name not in ("reset", "barrier") and rng.random() < 0.15:
            value = rng.choice([0, 0, 1, 5])
            gate.c_if(cr, value)
            if value == 0:  # all classical bits are 0 here: the condition holds exactly then
                add_reference(reference, angles, qubits)
        else:
            add_reference(reference, angles, qubits)
    if hasattr(ours, "measure"):
        for qubit in range(NUM_CLBITS):
            ours.measure(qubit, qubit)
            reference.measure(qubit, qubit)
    return ours, reference


GATE_SETS = {"one-qubit": ONE_QUBIT_SET, "all": FULL_SET}


@pytest.fixture(params=sorted(GATE_SETS))
def gate_set(request):
    names = GATE_SETS[request.param]
    require_methods(*names, *(["measure"] if request.param == "all" else []))
    assert hasattr(zl.Gate, "c_if"), "Gate.c_if is not bound"
    return names


@pytest.mark.parametrize("seed", range(12))
def test_random_circuit_is_read_back_by_qiskit(gate_set, seed):
    ours, reference = random_circuits(seed, 40, gate_set)
    assert_same_state(ours.qasm(), reference)


@pytest.mark.parametrize("seed", range(12))
def test_random_circuit_is_read_back_by_our_importer(gate_set, seed):
    importer = qasm2_importer()
    ours, reference = random_circuits(seed, 40, gate_set)
    imported = importer.loads(ours.qasm())
    assert_same_state(imported.qasm(), reference)


def test_blocks_of_one_name_that_differ_are_kept_apart():
    require_methods("h", "mcx", "mcrx")
    ours = zl.QuantumCircuit(zl.QuantumRegister(7, "q"), zl.ClassicalRegister(1, "c"))
    reference = qiskit.QuantumCircuit(qiskit.QuantumRegister(7, "q"), qiskit.ClassicalRegister(1, "c"))
    for circuit in (ours, reference):
        circuit.h(0)
        circuit.h(1)
    for controls in ([0, 1, 2, 3, 4], [0, 1, 2, 3, 4, 5], [1, 0]):
        ours.mcx(controls, 6)
        reference.mcx(controls, 6)
    for theta in (0.5, 0.5 + 1e-6, math.pi / 2):
        ours.mcrx(theta, [0, 1], 2)
        reference.mcrx(theta, [0, 1], 2)
    assert_same_state(ours.qasm(), reference)


# --- the QASMBench corpus --------------------------------------------------------------------

def corpus_files():
    return sorted(glob.glob(os.path.join(CORPUS, "*", "*.qasm")))


def has_mid_circuit_measurement(circuit):
    measured = False
    for instruction in circuit.data:
        name = instruction.operation.name
        if name == "measure":
            measured = True
        elif measured and name != "barrier":
            return True
    return False


@pytest.mark.parametrize("path", corpus_files(), ids=os.path.basename)
def test_corpus_circuit_survives_writing(path):
    require_methods(*FULL_SET, "measure")  # the importer builds its circuits through them
    importer = qasm2_importer()
    try:
        reference = qiskit.qasm2.load(path, include_path=[CORPUS],
                                      custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)
    except qiskit.qasm2.QASM2ParseError as error:
        pytest.skip(f"Qiskit cannot read the source: {error}")
    ours = importer.load(path)
    text = ours.qasm()
    read_with_qiskit(text)
    again = importer.loads(text).qasm()
    if has_mid_circuit_measurement(reference) or reference.num_qubits > 10:
        pytest.skip("the outcome depends on mid-circuit measurements" if reference.num_qubits <= 10 else "too wide")
    assert_same_state(text, reference)
    assert_same_state(again, reference)
