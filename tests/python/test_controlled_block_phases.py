"""A block keeps the global phase of the circuit it was made from (to_gate, repeat,
inverse, a circuit appended or composed, nested blocks), so that control() of
anything holding it equals Qiskit's control() of the same construction, and the
QASM writers write that phase so the text, read back and controlled, gives the
same; control() of anything holding a classical condition is refused."""

import math
import random
import re

import numpy as np
import pytest
import qiskit
import qiskit.qasm3
from qiskit.quantum_info import Statevector

import ZentrixLib as zl
from random_gate_circuits import our_state

# Gates every control count takes; one control takes the others too.
ANY_CONTROLS = [("x", 0), ("p", 1), ("rx", 1), ("ry", 1), ("rz", 1)]
ONE_CONTROL = ANY_CONTROLS + [("h", 0), ("s", 0), ("t", 0), ("y", 0), ("z", 0), ("sx", 0), ("u", 3)]
ONE_CONTROL_PAIRS = [("cx", 0), ("cz", 0), ("swap", 0)]

FORMS = ["to_gate", "repeat", "inverse", "append", "compose", "nested"]


@pytest.fixture(scope="module")
def backend():
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    our_state(backend, zl.QuantumCircuit(1))  # circuits are built in double precision from here on
    return backend


def fidelity(a, b):
    # The simulator keeps the singular values whose square exceeds 1e-8: states agree to about 1e-7.
    return abs(np.vdot(a, b)) ** 2 / (np.vdot(a, a).real * np.vdot(b, b).real)


class Pair:
    """One circuit built alike in both libraries."""

    def __init__(self, width, phase, name=None):
        named = {"name": name} if name else {}
        self.ours = zl.QuantumCircuit(width, 0, global_phase=phase, **named)
        self.theirs = qiskit.QuantumCircuit(width, global_phase=phase, **named)

    def gate(self, name, angles, qubits):
        getattr(self.ours, name)(*angles, *qubits)
        getattr(self.theirs, name)(*angles, *qubits)


# Their inverses (tdg, sxdg) take no control.
WITHOUT_CONTROLLED_INVERSE = {"t", "sx"}


def random_pair(rng, width, controls, depth=4, inverted=False):
    pair = Pair(width, rng.uniform(-math.pi, math.pi))
    single = ANY_CONTROLS if controls > 1 else ONE_CONTROL
    if inverted:
        single = [(name, count) for name, count in single if name not in WITHOUT_CONTROLLED_INVERSE]
    for _ in range(depth):
        if controls == 1 and width > 1 and rng.random() < 0.3:
            name, _ = rng.choice(ONE_CONTROL_PAIRS)
            pair.gate(name, (), rng.sample(range(width), 2))
        else:
            name, count = rng.choice(single)
            pair.gate(name, [rng.uniform(-3, 3) for _ in range(count)], [rng.randrange(width)])
    return pair


def holding(rng, form, width, controls):
    """A circuit of `width` qubits (and a phase of its own) holding a block of `form`."""
    inner = random_pair(rng, width, controls, inverted=form == "inverse")
    outer = random_pair(rng, width, controls, depth=1)
    qubits = rng.sample(range(width), width)
    if form == "to_gate":
        outer.ours.append(inner.ours.to_gate(), qubits)
        outer.theirs.append(inner.theirs.to_gate(), qubits)
    elif form == "repeat":
        reps = rng.randint(2, 3)
        outer.ours.append(inner.ours.repeat(reps).to_gate(), qubits)
        outer.theirs.append(inner.theirs.repeat(reps).to_gate(), qubits)
    elif form == "inverse":
        outer.ours.append(inner.ours.inverse().to_gate(), qubits)
        outer.theirs.append(inner.theirs.inverse().to_gate(), qubits)
    elif form == "append":
        outer.ours.append(inner.ours, qubits)
        outer.theirs.append(inner.theirs.to_gate(), qubits)
    elif form == "compose":
        outer.ours.compose(inner.ours, qubits, inplace=True)
        outer.theirs.compose(inner.theirs, qubits, inplace=True)
    else:
        # A block inside a block, each with its phase.
        middle = random_pair(rng, width, controls, depth=1)
        middle.ours.append(inner.ours.to_gate(), qubits)
        middle.theirs.append(inner.theirs.to_gate(), qubits)
        outer.ours.append(middle.ours.to_gate(), list(range(width)))
        outer.theirs.append(middle.theirs.to_gate(), list(range(width)))
    return outer


def qiskit_ctrl_state(ours, controls):
    # Our '1' makes its control fire on 0: Qiskit's state is the complement.
    return "".join("0" if c == "1" else "1" for c in ours) or "1" * controls


def prepared(library, circuit, controls, width, rng_seed):
    """h on every control and a rotation on every target first, so that the controlled
    phase shows between branches, then the circuit."""
    rng = random.Random(rng_seed)
    if library is zl:
        start = zl.QuantumCircuit(controls + width, 0)
        # As many classical bits as control() gives a circuit without any.
        whole = zl.QuantumCircuit(controls + width, controls + width)
    else:
        start = qiskit.QuantumCircuit(controls + width)
        whole = start
    for q in range(controls):
        start.h(q)
    for q in range(controls, controls + width):
        start.u(rng.uniform(0, 3), rng.uniform(-3, 3), rng.uniform(-3, 3), q)
    if library is zl:
        whole.append(start, list(range(controls + width)))
        whole.append(circuit, list(range(controls + width)))
        return whole
    return start.compose(circuit)


def check_controlled(backend, seed, form, controls, ctrl_state):
    rng = random.Random(seed)
    width = rng.randint(1, 3)
    pair = holding(rng, form, width, controls)
    ours = pair.ours.control(controls, ctrl_state=ctrl_state)
    theirs = pair.theirs.control(controls, ctrl_state=qiskit_ctrl_state(ctrl_state, controls), annotated=False)
    expected = Statevector(prepared(qiskit, theirs, controls, width, seed)).data
    state = our_state(backend, prepared(zl, ours, controls, width, seed))
    assert fidelity(expected, state) > 1 - 1e-7, (form, controls, ctrl_state)
    # The text of the controlled circuit reads back, in both readers, to the same state.
    text = ours.qasm3()
    read = our_state(backend, prepared(zl, zl.OpenQASM().loads(text), controls, width, seed))
    assert fidelity(expected, read) > 1 - 1e-7, text
    assert fidelity(expected, Statevector(prepared(qiskit, qiskit.qasm3.loads(text), controls, width, seed)).data) \
        > 1 - 1e-7, text


# Every control state of 1 to 3 controls (and none given), the forms in turn.
CONTROL_CASES = [(controls, state) for controls in (1, 2, 3)
                 for state in [""] + [format(k, f"0{controls}b") for k in range(2 ** controls)]]


@pytest.mark.parametrize("index", range(len(CONTROL_CASES)))
def test_control_of_blocks_with_phases_is_qiskits(backend, index):
    controls, ctrl_state = CONTROL_CASES[index]
    check_controlled(backend, index, FORMS[index % len(FORMS)], controls, ctrl_state)


@pytest.mark.parametrize("form", FORMS)
def test_an_uncontrolled_run_keeps_the_phase_of_the_state(backend, form):
    rng = random.Random(form)
    pair = holding(rng, form, 3, 1)
    assert np.allclose(our_state(backend, pair.ours), Statevector(pair.theirs).data, atol=1e-9)


@pytest.mark.parametrize("label, width", [("ccx", 3), ("CCX", 3), ("c3x", 4), ("mcx", 2), ("mcphase", 2), ("mcry", 3)])
def test_a_users_block_named_like_a_library_gate_is_controlled_by_its_body(backend, label, width):
    inner = Pair(width, 0.4)
    inner.gate("h", (), [width - 1])
    inner.gate("ry", (0.3,), [0])
    pair = Pair(width, 0.0)
    pair.ours.append(inner.ours.to_gate(label=label), list(range(width)))
    pair.theirs.append(inner.theirs.to_gate(label=label), list(range(width)))
    theirs = pair.theirs.control(1, annotated=False)
    expected = Statevector(prepared(qiskit, theirs, 1, width, label)).data
    state = our_state(backend, prepared(zl, pair.ours.control(1), 1, width, label))
    assert fidelity(expected, state) > 1 - 1e-7


def test_compose_adds_the_other_circuits_phase():
    other = zl.QuantumCircuit(1, 0, global_phase=0.7)
    other.x(0)
    target = zl.QuantumCircuit(2, 0, global_phase=0.25)
    copy = target.compose(other, [1])
    assert math.isclose(copy.global_phase, 0.95) and target.global_phase == 0.25
    assert target.compose(other, [0], inplace=True) is None
    assert math.isclose(target.global_phase, 0.95)
    assert math.isclose(other.repeat(3).global_phase, 2.1)


@pytest.mark.parametrize("dialect", ["qasm3", "qasm"])
@pytest.mark.parametrize("form", FORMS)
def test_a_written_block_phase_reads_back_and_controls_alike(backend, dialect, form):
    rng = random.Random(form + dialect)
    pair = holding(rng, form, 2, 1)
    text = getattr(pair.ours, dialect)()
    assert ("gphase(" in text) == (dialect == "qasm3" and form != "compose"), text
    # The writers leave the circuit's own phase out (it is given to the reader here);
    # the blocks' phases are in the text.
    phase = pair.ours.global_phase
    readers = [lambda: zl.QuantumCircuit.from_qasm_str(text, global_phase=phase)]
    if dialect == "qasm3":
        readers.append(lambda: zl.OpenQASM().loads(text, global_phase=phase))
    theirs = pair.theirs.control(1, annotated=False)
    expected = Statevector(prepared(qiskit, theirs, 1, 2, 7)).data
    for read in readers:
        ours = read().control(1)
        assert fidelity(expected, our_state(backend, prepared(zl, ours, 1, 2, 7))) > 1 - 1e-7, text


def conditioned_gate(outer):
    outer.x(1).c_if(0, 1)


def conditioned_in_block(outer):
    inner = zl.QuantumCircuit(2, 2)
    inner.h(0)
    inner.x(1).c_if(0, 1)
    outer.append(inner.to_gate(), [0, 1], [0, 1])


def conditioned_deeper(outer):
    inner = zl.QuantumCircuit(2, 2)
    inner.x(1).c_if(1, 0)
    middle = zl.QuantumCircuit(2, 2)
    middle.h(0)
    middle.append(inner.to_gate(), [0, 1], [0, 1])
    outer.append(middle.to_gate(), [0, 1], [0, 1])


def conditioned_block(outer):
    inner = zl.QuantumCircuit(2, 2)
    inner.h(0)
    gate = inner.to_gate(label="blk")
    gate.c_if(0, 1)
    outer.append(gate, [0, 1], [0, 1])


@pytest.mark.parametrize("make, name", [
    (conditioned_gate, "x"), (conditioned_in_block, "x"), (conditioned_deeper, "x"), (conditioned_block, "blk"),
])
def test_control_refuses_a_condition_at_any_depth(make, name):
    outer = zl.QuantumCircuit(2, 2)
    make(outer)
    message = f"Gate {name} with a classical condition is not supported at this time for this operation"
    with pytest.raises(RuntimeError, match=f"^{re.escape(message)}$"):
        outer.control(1)


def body_pair(phase):
    # One name for every phase: the blocks differ only in their phases.
    body = Pair(2, phase, name="blk")
    for angle in (0.3, -1.1):
        body.gate("ry", (angle,), [0])
        body.gate("rz", (angle + 0.5,), [1])
        body.gate("cx", (), [0, 1])
    return body


PLACES = [[0, 1], [2, 3], [0, 1], [3, 1], [1, 0], [1, 2], [1, 2]]


def phased_blocks_pair(phases, width=4):
    """Blocks of one body and other phases, on several pairs and twice in a row on one."""
    pair = Pair(width, 0.0)
    for q in range(width):
        pair.gate("h", (), [q])
    bodies = [body_pair(phase) for phase in phases]
    places = [qubits for qubits in PLACES if max(qubits) < width]
    for k, qubits in enumerate(places):
        body = bodies[k % len(bodies)]
        pair.ours.append(body.ours.to_gate(), qubits)
        pair.theirs.append(body.theirs.to_gate(), qubits)
    return pair


@pytest.mark.parametrize("precision, tolerance", [("double", 1e-9), ("single", 2e-5)])
def test_phased_blocks_run_as_one_step_give_qiskits_state_and_phase(backend, precision, tolerance):
    pair = phased_blocks_pair([0.37, -2.0, 0.0])
    try:
        job = backend.run(pair.ours, shots=1, precision=precision, performance="HIGHESTACCURACY")
        state = np.asarray(job.result().get_statevector())
    finally:
        our_state(backend, zl.QuantumCircuit(1))  # the other tests build circuits in double precision
    np.testing.assert_allclose(state, Statevector(pair.theirs).data, atol=tolerance)


@pytest.mark.parametrize("dialect", ["qasm3", "qasm"])
def test_blocks_alike_but_for_their_phases_stay_apart_in_the_text(backend, dialect):
    pair = phased_blocks_pair([0.7, 0.8], width=2)
    text = getattr(pair.ours, dialect)()
    assert len(re.findall(r"^gate ", text, re.MULTILINE)) >= 2, text
    theirs = pair.theirs.control(1, annotated=False)
    expected = Statevector(prepared(qiskit, theirs, 1, 2, 11)).data
    readers = [zl.QuantumCircuit.from_qasm_str]
    if dialect == "qasm3":
        readers.append(zl.OpenQASM().loads)
    for read in readers:
        state = our_state(backend, prepared(zl, read(text).control(1), 1, 2, 11))
        assert fidelity(expected, state) > 1 - 1e-7, text
    if dialect == "qasm3":
        read = qiskit.qasm3.loads(text).control(1, annotated=False)
        assert fidelity(expected, Statevector(prepared(qiskit, read, 1, 2, 11)).data) > 1 - 1e-7, text
