"""Gates on two and three qubits whose bodies are fixed gates (the Toffoli family, a
program's own gates) applied by a run in one step, on scattered and shuffled qubits,
against Qiskit's statevector in both precisions; and the repeat-until-success program,
which applies two Toffolis in every pass of its loop, against its exact distribution."""
import math
import pathlib
import random

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit import qasm3
from qiskit.circuit.library import RCCXGate
from qiskit.quantum_info import Operator, Statevector
from scipy import stats

import ZentrixLib as zl

from corpus_paths import corpus_dir

WIDTH = 6
# Neighbours, distant qubits in either order, the chain's ends.
BLOCKS = [("ccx", (5, 0, 3)), ("ccz", (2, 4, 1)), ("cswap", (1, 5, 2)), ("rccx", (3, 1, 5)), ("ccx", (0, 1, 2)),
          ("cswap", (4, 3, 0))]


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


def rotations(ours, theirs, rng):
    for q in range(WIDTH):
        a, b = rng.uniform(0, 3), rng.uniform(0, 3)
        for circuit in (ours, theirs):
            circuit.rx(a, q)
            circuit.rz(b, q)


def same_state(ours, theirs, tolerance):
    assert ours.shape == theirs.shape
    assert abs(np.vdot(theirs, ours)) == pytest.approx(1.0, abs=tolerance)


@pytest.mark.parametrize("precision, tolerance", [("double", 1e-9), ("single", 1e-5)])
def test_toffoli_family_on_scattered_qubits_gives_qiskits_state(backend, precision, tolerance):
    rng = random.Random(3)
    ours, theirs = zl.QuantumCircuit(WIDTH, 0), QiskitCircuit(WIDTH)
    rotations(ours, theirs, rng)
    for q in range(WIDTH - 1):
        ours.cx(q, q + 1)
        theirs.cx(q, q + 1)
    for name, qubits in BLOCKS:
        getattr(ours, name)(*qubits)
        if name == "rccx":
            theirs.append(RCCXGate(), list(qubits))
        else:
            getattr(theirs, name)(*qubits)
        rotations(ours, theirs, rng)
    job = backend.run(ours, shots=1, precision=precision, performance="HIGHESTACCURACY")
    same_state(np.asarray(job.result().get_statevector()), Statevector(theirs).data, tolerance)


@pytest.mark.parametrize("precision, tolerance", [("double", 1e-9), ("single", 1e-5)])
def test_gates_after_a_toffoli_on_its_qubits_give_qiskits_state(backend, precision, tolerance):
    """The repeat-until-success segment's ccx, s, ccx, z, h, h (and a cx) on three scattered
    qubits of six, ended by gates reaching other qubits."""
    rng = random.Random(7)
    ours, theirs = zl.QuantumCircuit(WIDTH, 0), QiskitCircuit(WIDTH)
    rotations(ours, theirs, rng)
    for circuit in (ours, theirs):
        for q in range(WIDTH - 1):
            circuit.cx(q, q + 1)
        circuit.ccx(5, 0, 3)
        circuit.s(3)
        circuit.ccx(5, 0, 3)
        circuit.z(3)
        circuit.h(5)
        circuit.h(0)
        circuit.cx(0, 5)
        circuit.cx(3, 4)
        circuit.ccx(0, 3, 5)
        circuit.t(5)
        circuit.h(1)
    rotations(ours, theirs, rng)
    job = backend.run(ours, shots=1, precision=precision, performance="HIGHESTACCURACY")
    same_state(np.asarray(job.result().get_statevector()), Statevector(theirs).data, tolerance)


OWN_GATES = """OPENQASM 3.0;
include "stdgates.inc";
gate maj a, b, c { cx c, b; cx c, a; ccx a, b, c; }
gate twist(t) a, b, c { rz(t) a; cx a, c; ry(t / 2) c; cz c, b; sx b; }
gate pair a, b { h a; cx a, b; s b; cx b, a; }
qubit[5] q;
"""


def test_a_programs_own_gates_of_fixed_gates_give_qiskits_state(backend):
    rng = random.Random(5)
    layer = "".join(f"rx({rng.uniform(0, 3):.6f}) q[{k}];\nrz({rng.uniform(0, 3):.6f}) q[{k}];\n" for k in range(5))
    body = "maj q[4], q[0], q[2];\ntwist(0.7) q[1], q[4], q[3];\npair q[3], q[0];\nmaj q[2], q[3], q[1];\n"
    text = OWN_GATES + layer + body + layer
    state = backend.run(zl.OpenQASM().loads(text), shots=1, precision="double",
                        performance="HIGHESTACCURACY").result().get_statevector()
    same_state(np.asarray(state), Statevector(qasm3.loads(text)).data, 1e-9)


def repeat_until_success_distribution():
    """P(output 0), P(output 1) of rus.qasm from the segment's unitary (Qiskit's Operator), the
    loop followed in numpy on psi's density matrix until what is left to repeat weighs nothing."""
    segment = QiskitCircuit(3)  # qubit 0: psi, qubits 1 and 2: the ancillas
    segment.h([1, 2])
    segment.ccx(1, 2, 0)
    segment.s(0)
    segment.ccx(1, 2, 0)
    segment.z(0)
    segment.h([1, 2])
    u = Operator(segment).data
    finish = QiskitCircuit(1)
    # 3 / 5 divides integers, as the language does: arccos(0).
    finish.rz(math.pi - math.acos(0), 0)
    finish.h(0)
    f = Operator(finish).data
    reset = np.zeros((4, 4))
    reset[0, 0] = 1  # the ancillas reset to |00>
    repeated = np.full((2, 2), 0.5, dtype=complex)  # |+><+|
    done = np.zeros((2, 2), dtype=complex)
    while np.trace(repeated).real > 1e-15:
        rho = (u @ np.kron(reset, repeated) @ u.conj().T).reshape(4, 2, 4, 2)
        done += rho[0, :, 0, :]
        repeated = sum(rho[k, :, k, :] for k in range(1, 4))
    return np.diag(f @ done @ f.conj().T).real


@pytest.mark.parametrize("precision", ["single", "double"])
def test_repeat_until_success_draws_its_exact_distribution(backend, precision):
    shots = 4000
    counts = backend.run(str(corpus_dir() / "openqasm3-examples" / "rus.qasm"), shots=shots,
                         precision=precision).result().get_counts()
    # The key's first character is the output bit, declared after the flags (which end at 00).
    assert set(key[1:] for key in counts) == {"00"}
    ones = sum(count for key, count in counts.items() if key[0] == "1")
    expected = repeat_until_success_distribution()
    assert expected.sum() == pytest.approx(1.0, abs=1e-9)
    assert stats.binomtest(ones, shots, expected[1]).pvalue > 1e-6
