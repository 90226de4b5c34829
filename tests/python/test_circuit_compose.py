"""Copies, appending and composing, reordering and circuit-to-gate, seen from Python.

Python cannot look into a composite block, so where a test needs to know which
qubits a copied instruction acts on it asks the circuit indirectly: through the
complexity score, whose two-qubit term grows with the distance of the pair, and
through which measurements remove_final_measurements finds to be final.
"""

import pytest

import ZentrixLib as zl

QUBIT_ENTRY = "Invalid Qubit Vector Parameter passed to the gate instruction."
CLBIT_ENTRY = "Invalid Classical Vector Parameter passed to the gate instruction."
NO_INSTRUCTION = "The gate has no instruction to attach."


def counter():
    return zl.QuantumCircuit(1, 0).cls_instances()  # reading it this way adds one, as every circuit does


def removable_measurements(circuit):
    probe = circuit.repeat(1)
    before = probe.size()
    probe.remove_final_measurements()
    return before - probe.size()


def finally_measured_qubits(circuit, num_qubits):
    """Qubits whose final measurement stops being final once an h follows it."""
    baseline = removable_measurements(circuit)
    measured = set()
    for qubit in range(num_qubits):
        probe = circuit.repeat(1)
        probe.h(qubit)
        if removable_measurements(probe) < baseline:
            measured.add(qubit)
    return measured


def two_qubit_score(*pairs):
    """The two-qubit term of the complexity score, computed here from the pairs."""
    return sum(7 * (abs(a - b) + 1) for a, b in pairs)


# --- repeat and has_register -------------------------------------------------


def test_repeat_lays_independent_copies_end_to_end():
    qc = zl.QuantumCircuit(2, 1, name="rep")
    qc.h(0)
    qc.cx(0, 1)
    assert qc.repeat(0) is None
    before = counter()
    three = qc.repeat(3)
    assert counter() - before == 2  # one name drawn by repeat, one by the probe circuit
    assert three.name == "rep"
    assert three.count_ops() == {"cx": 3, "h": 3}
    assert three.depth() == 6
    qc.clear()
    assert three.size() == 6  # the copies do not share instructions with the source
    one = zl.QuantumCircuit(2, 1, name="once")
    one.h(1)
    assert one.repeat(1).count_ops() == one.count_ops()


def test_repeat_refuses_a_negative_count_before_copying():
    qc = zl.QuantumCircuit(1, 0)
    before = counter()
    with pytest.raises(RuntimeError, match="^Invalid number of repetitions passed.$"):
        qc.repeat(-1)
    assert counter() - before == 1
    with pytest.raises(TypeError):
        qc.repeat(reps=2)


def test_has_register_asks_the_list_of_the_register_kind():
    qr, cr = zl.QuantumRegister(2, "qr"), zl.ClassicalRegister(2, "cr")
    ar = zl.AncillaRegister(1, "ar")
    qc = zl.QuantumCircuit(qr, ar, cr)
    stranger = zl.QuantumRegister(3, "stranger")
    assert qc.has_register(qr) and qc.has_register(ar) and qc.has_register(cr)
    assert not qc.has_register(stranger)
    assert not qc.has_register()
    assert not qc.has_register(5, "qr")
    assert qc.has_register(5, qr, stranger)  # the first register decides
    assert not qc.has_register(stranger, qr)

    # A quantum register laid out exactly like an ancilla record is still not an ancilla register.
    quantum_twin = zl.QuantumRegister(2, "twin")
    zl.QuantumCircuit(quantum_twin, zl.ClassicalRegister(1))
    ancilla_twin = zl.AncillaRegister(2, "twin")
    ancilla_only = zl.QuantumCircuit(ancilla_twin, zl.ClassicalRegister(1))
    assert (quantum_twin.name(), len(quantum_twin), quantum_twin[0]) == ("twin", 2, ancilla_twin[0])
    assert ancilla_only.has_register(ancilla_twin)
    assert not ancilla_only.has_register(quantum_twin)


# --- the check table of append and compose -----------------------------------


def other_of(kind, qubits, clbits):
    """A circuit (or its gate) of the given width whose body holds one h."""
    other = zl.QuantumCircuit(qubits, clbits, name="other")
    other.h(0)
    return other if kind == "circuit" else other.to_gate()


WIDER_CIRCUIT_QUBITS = "Input circuit has a wider number of qubits and hence can't attach."
WIDER_CIRCUIT_CLBITS = "Input circuit has a wider number of classical bits and hence can't attach."
WIDER_GATE_QUBITS = "Input Gate has a wider number of qubits and hence can't attach."
WIDER_GATE_CLBITS = "Input Gate has a wider number of classical bits and hence can't attach."
WIDER_CIRCUIT = "Input circuit has a wider number of qubits or classical bits and hence can't attach."
WIDER_GATE = "Input Gate has a wider number of qubits or classical bits and hence can't attach."

# method, kind, target (n, c), other (k, m), qubit list, clbit list, refusal text or None for accepted
CHECK_TABLE = [
    # append of a circuit
    ("append", "circuit", (2, 0), (3, 0), [], [], WIDER_CIRCUIT_QUBITS),
    ("append", "circuit", (2, 0), (3, 1), [9], [9], WIDER_CIRCUIT_QUBITS),
    ("append", "circuit", (3, 1), (2, 2), [], [], WIDER_CIRCUIT_CLBITS),
    ("append", "circuit", (3, 2), (2, 1), [0], [0, 1], "The qubit list is not of the correct size"),
    ("append", "circuit", (3, 2), (2, 1), [0, 1, 2], [], "The qubit list is not of the correct size"),
    ("append", "circuit", (3, 2), (2, 1), [], [0, 1], "The clbit list is not of the correct size"),
    ("append", "circuit", (3, 2), (2, 1), [-1, 0], [], QUBIT_ENTRY),
    ("append", "circuit", (3, 2), (2, 1), [0, 3], [], QUBIT_ENTRY),
    ("append", "circuit", (3, 2), (2, 1), [1, 1], [], QUBIT_ENTRY),
    ("append", "circuit", (3, 2), (2, 1), [3, 0], [-1], QUBIT_ENTRY),
    ("append", "circuit", (3, 2), (2, 1), [], [-1], CLBIT_ENTRY),
    ("append", "circuit", (3, 2), (2, 1), [], [2], CLBIT_ENTRY),
    ("append", "circuit", (3, 2), (2, 1), [2, 0], [1], None),
    ("append", "circuit", (3, 2), (3, 2), [], [], None),
    # append of a gate
    ("append", "gate", (2, 0), (3, 0), [], [], WIDER_GATE_QUBITS),
    ("append", "gate", (3, 1), (2, 2), [], [], WIDER_GATE_CLBITS),
    ("append", "gate", (3, 2), (2, 1), [0], [], "The qubit list is not of the correct size"),
    ("append", "gate", (3, 2), (2, 1), [], [0, 1], "The clbit list is not of the correct size"),
    ("append", "gate", (3, 2), (2, 1), [0, 3], [], QUBIT_ENTRY),
    ("append", "gate", (3, 2), (2, 1), [2, 2], [], QUBIT_ENTRY),
    ("append", "gate", (3, 2), (2, 1), [], [-1], CLBIT_ENTRY),
    ("append", "gate", (3, 2), (2, 1), [], [2], CLBIT_ENTRY),
    ("append", "gate", (3, 2), (2, 1), [], [], None),
    # compose of a circuit
    ("compose", "circuit", (2, 0), (3, 0), [], [], WIDER_CIRCUIT),
    ("compose", "circuit", (3, 1), (2, 2), [], [], WIDER_CIRCUIT),
    ("compose", "circuit", (3, 2), (2, 1), [0, 1, 2], [], "The qubit list is not of the correct size"),
    ("compose", "circuit", (3, 2), (2, 2), [], [0], "The classical register size of the other circuit is larger."),
    ("compose", "circuit", (3, 3), (2, 1), [], [0, 1, 2], None),  # a longer clbit list is taken whole
    ("compose", "circuit", (3, 2), (2, 1), [-1, 0], [], QUBIT_ENTRY),
    ("compose", "circuit", (3, 2), (2, 1), [0, 3], [], QUBIT_ENTRY),
    ("compose", "circuit", (3, 2), (2, 1), [0, 0], [], QUBIT_ENTRY),
    ("compose", "circuit", (3, 2), (2, 1), [], [-1], CLBIT_ENTRY),
    ("compose", "circuit", (3, 2), (2, 1), [], [2], CLBIT_ENTRY),
    ("compose", "circuit", (3, 0), (2, 0), [], [7], None),  # without clbits no upper bound applies
    ("compose", "circuit", (5, 0), (2, 0), [], [], None),
    # compose of a gate
    ("compose", "gate", (2, 0), (3, 0), [0, 1, 2], [], WIDER_GATE),
    ("compose", "gate", (3, 1), (2, 2), [0, 1], [0, 0], WIDER_GATE),
    ("compose", "gate", (3, 2), (2, 1), [], [], "Either the qubit list is not of the correct size"),
    ("compose", "gate", (3, 2), (2, 1), [0], [], "Either the qubit list is not of the correct size"),
    ("compose", "gate", (3, 2), (2, 1), [0, 1], [0, 1], "Either the clbit list is not of the correct size"),
    ("compose", "gate", (3, 2), (2, 1), [0, 5], [], QUBIT_ENTRY),
    ("compose", "gate", (3, 2), (2, 1), [1, 1], [], QUBIT_ENTRY),
    ("compose", "gate", (3, 2), (2, 1), [0, 1], [-1], CLBIT_ENTRY),
    ("compose", "gate", (3, 2), (2, 1), [1, 0], [], None),  # an empty clbit list takes the default map
    ("compose", "gate", (3, 0), (2, 0), [2, 0], [], None),
]


@pytest.mark.parametrize("method, kind, target_width, other_width, qubits, clbits, refusal", CHECK_TABLE)
def test_append_and_compose_checks(method, kind, target_width, other_width, qubits, clbits, refusal):
    other = other_of(kind, *other_width)
    target = zl.QuantumCircuit(*target_width, name="target")
    target.x(0)
    attach = getattr(target, method)
    before = counter()
    if refusal is not None:
        with pytest.raises(RuntimeError) as refused:
            attach(other, qubits, clbits)
        assert str(refused.value) == refusal
        assert counter() - before == 1  # no copy was made
        assert target.count_ops() == {"x": 1}
        return
    result = attach(other, qubits, clbits)
    if method == "append":
        assert result == 0
        assert target.count_ops() == {"h": 1, "x": 1}
    else:
        assert counter() - before == 2  # the copy drew a name
        assert target.count_ops() == {"x": 1}
        assert result.count_ops() == {"h": 1, "x": 1}
        assert result.name == "target"


def test_gate_without_instructions_is_refused_before_the_table():
    target = zl.QuantumCircuit(2, 0)
    gone = zl.QuantumCircuit(1, 0)
    stale = gone.h(0)
    gone.clear()
    for gate in (zl.HGate(), zl.CXGate(), stale):
        for attach in (lambda g: target.append(g, [0, 1, 2]), lambda g: target.compose(g),
                       lambda g: target.compose(g, [0], inplace=True)):
            with pytest.raises(RuntimeError, match=f"^{NO_INSTRUCTION}$"):
                attach(gate)
    assert target.size() == 0


# --- maps, front, self-append, gate attach ----------------------------------


def test_maps_renumber_every_level_of_the_body():
    inner = zl.QuantumCircuit(2, 0, name="inner")
    inner.cx(1, 0)
    other = zl.QuantumCircuit(2, 1, name="other")
    other.cx(0, 1)
    other.append(inner)
    other.measure(0, 0)

    target = zl.QuantumCircuit(4, 2)
    assert target.append(other, [3, 1], [1]) == 0
    assert target.GetCircuitComplexity() == two_qubit_score((3, 1), (1, 3))
    assert finally_measured_qubits(target, 4) == {3}

    composed = zl.QuantumCircuit(4, 2).compose(other, [0, 3], [0, 1])
    assert composed.GetCircuitComplexity() == two_qubit_score((0, 3), (3, 0))
    assert finally_measured_qubits(composed, 4) == {0}

    default = zl.QuantumCircuit(5, 1).compose(other)  # qubit i stays qubit i
    assert default.GetCircuitComplexity() == two_qubit_score((0, 1), (1, 0))
    assert finally_measured_qubits(default, 5) == {0}


def test_front_puts_the_block_first_and_append_always_last():
    adds_h = zl.QuantumCircuit(1, 0, name="adds_h")
    adds_h.h(0)
    measured = zl.QuantumCircuit(2, 1)
    measured.measure(0, 0)
    assert removable_measurements(measured.compose(adds_h, [0], front=True)) == 1
    assert removable_measurements(measured.compose(adds_h, [0])) == 0
    measured.append(adds_h, [0])
    assert removable_measurements(measured) == 0
    gate_first = zl.QuantumCircuit(2, 1)
    gate_first.measure(0, 0)
    assert gate_first.compose(adds_h.to_gate(), [0], front=True, inplace=True) is None
    assert removable_measurements(gate_first) == 1


def test_compose_leaves_its_circuit_alone_unless_in_place():
    other = zl.QuantumCircuit(2, 0, name="other")
    other.cx(0, 1)
    qc = zl.QuantumCircuit(3, 1, name="base", global_phase=0.5)
    qc.h(2)
    for g in (other, other.to_gate()):
        for wrap in (False, True):
            result = qc.compose(g, [0, 2], wrap=wrap)
            assert result is not qc and isinstance(result, zl.QuantumCircuit)
            assert (result.name, result.global_phase, result.width()) == ("base", 0.5, 4)
            assert result.count_ops() == {"cx": 1, "h": 1}
            assert qc.count_ops() == {"h": 1}
    assert qc.compose(other, [1, 2], inplace=True) is None
    assert qc.count_ops() == {"cx": 1, "h": 1}
    assert qc.compose(other.to_gate(), [2, 0], inplace=True) is None
    assert qc.GetCircuitComplexity() == 5 + two_qubit_score((1, 2), (2, 0))


def test_a_circuit_attached_to_itself_gets_its_earlier_instructions():
    qc = zl.QuantumCircuit(2, 0)
    qc.h(0)
    qc.cx(0, 1)
    qc.append(qc)
    assert qc.count_ops() == {"cx": 2, "h": 2}
    qc.compose(qc, inplace=True)
    assert qc.count_ops() == {"cx": 4, "h": 4}
    doubled = qc.compose(qc)
    assert (doubled.size(), qc.size()) == (16, 8)


def test_gate_attach_follows_the_gate_position_of_each_qubit():
    wide = zl.QuantumCircuit(6, 0)
    cx = wide.cx(4, 1)  # qubit 4 is the gate's first, qubit 1 its second
    target = zl.QuantumCircuit(4, 0)
    target.append(cx, [0, 3])
    assert target.GetCircuitComplexity() == two_qubit_score((0, 3))
    target.append(cx)  # default map 0, 1
    assert target.GetCircuitComplexity() == two_qubit_score((0, 3), (0, 1))
    assert target.count_ops() == {"cx": 2}

    # The gate instruction keeps its own numbering: attaching it again finds nothing renumbered.
    assert wide.GetCircuitComplexity() == two_qubit_score((4, 1))

    measured = zl.QuantumCircuit(3, 2)
    meas = measured.measure(2, 0)
    target = zl.QuantumCircuit(4, 2)
    target.append(meas, [1], [1])
    assert target.count_ops() == {"measure": 1}
    assert finally_measured_qubits(target, 4) == {1}


def test_plain_gates_become_blocks_that_apply_them():
    source = zl.QuantumCircuit(3, 0)
    target = zl.QuantumCircuit(3, 0)
    target.append(source.h(2, "lab"), [1])
    target.compose(source.x(0), [2], inplace=True)
    assert target.count_ops() == {"h": 1, "x": 1}
    assert target.GetCircuitComplexity() == 10
    assert target.depth() == 1
    # A gate naming several instructions attaches the first one.
    target.append(source.barrier(), [0])
    assert target.count_ops() == {"barrier": 1, "h": 1, "x": 1}


# --- reordering and to_gate --------------------------------------------------


def test_reverse_bits_mirrors_qubits_at_every_level():
    qc = zl.QuantumCircuit(3, 1, name="rb")
    qc.cx(0, 2)
    qc.measure(0, 0)
    before = counter()
    rev = qc.reverse_bits()
    assert counter() - before == 2
    assert rev.name == "rb"
    assert finally_measured_qubits(rev, 3) == {2}
    assert finally_measured_qubits(qc, 3) == {0}

    nested = zl.QuantumCircuit(4, 1)
    block = zl.QuantumCircuit(2, 1, name="b")
    block.cx(0, 1)
    block.measure(1, 0)
    nested.append(block, [0, 1])
    assert finally_measured_qubits(nested.reverse_bits(), 4) == {2}
    assert finally_measured_qubits(nested.reverse_bits().reverse_bits(), 4) == {1}
    assert nested.reverse_bits().GetCircuitComplexity() == two_qubit_score((3, 2))


def test_reverse_ops_reverses_the_top_level_only():
    qc = zl.QuantumCircuit(2, 1, name="ro", global_phase=0.25)
    qc.h(0)
    qc.cx(0, 1)
    qc.measure(1, 0)
    rev = qc.reverse_ops()
    assert (rev.name, rev.global_phase, rev.count_ops()) == ("ro", 0.25, qc.count_ops())
    assert removable_measurements(qc) == 1
    assert removable_measurements(rev) == 0  # the measurement now comes first

    body = zl.QuantumCircuit(2, 1, name="body")
    body.cx(0, 1)
    body.measure(1, 0)  # last inside the block
    outer = zl.QuantumCircuit(2, 1)
    outer.h(0)
    outer.append(body)
    rev = outer.reverse_ops()
    assert removable_measurements(rev) == 1  # still after the cx inside the block; the h is on qubit 0
    assert finally_measured_qubits(rev, 2) == {1}


def test_to_gate_names_and_widths():
    qc = zl.QuantumCircuit(2, 1)
    qc.h(0)
    before = counter()
    gate = qc.to_gate()
    assert counter() - before == 1  # no clash: no name drawn
    assert type(gate) is zl.Gate
    assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == (qc.name, qc.name, 2, 1)
    assert qc.to_gate(label="x").name == "x"

    qc.append(zl.QuantumCircuit(1, 0, name="blk"), [1])
    drawn = counter()
    clash = qc.to_gate(label="blk")
    assert clash.name == clash.label == f"blk{drawn}"  # the counter's value, which then advances
    assert counter() - drawn == 2

    # Only the top level is searched.
    outer = zl.QuantumCircuit(2, 1, name="outer")
    outer.append(qc)
    assert outer.to_gate(label="blk").name == "blk"


@pytest.mark.parametrize(
    "first", [[0.5, 1.0], (1, 2), [], "ab", [0.5, "a"], 3, [zl.Parameter("a"), zl.Parameter("b")]]
)
def test_to_gate_takes_any_first_argument(first):
    qc = zl.QuantumCircuit(1, 0, name="p")
    qc.h(0)
    gate = qc.to_gate(first, "ignored", label="lab")
    assert (gate.name, gate.params) == ("lab", [])
    target = zl.QuantumCircuit(1, 0)
    target.append(gate)
    assert target.count_ops() == {"h": 1}


def test_to_gate_block_outlives_its_circuit_and_is_a_copy():
    qc = zl.QuantumCircuit(2, 0)
    qc.cx(1, 0)
    gate = qc.to_gate()
    qc.h(0)
    del qc
    target = zl.QuantumCircuit(3, 0)
    target.compose(gate, [2, 0], inplace=True)
    assert target.count_ops() == {"cx": 1}
    assert target.GetCircuitComplexity() == two_qubit_score((0, 2))
