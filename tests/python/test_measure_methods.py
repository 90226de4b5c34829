"""measure, measure_all and measure_active seen from Python.

Which qubit went into which classical bit is checked in the C++ tests; here the
bit an overload chose shows in the refusals (a classical bit beyond the circuit
names itself in the error) and the register measure_all adds shows in the
circuit's clbits and in the register names AddClBits then refuses."""

import re

import pytest

import ZentrixLib as zl

INVALID_QUBIT = "Invalid qubit passed to the gate instruction."
INVALID_CLBIT = "Invalid classical bit passed to the gate instruction."
QR_SIZES = "The size of the QuantumRegister does not match the size of the ClassicalRegister."
AR_SIZES = "The size of the AncillaRegister does not match the size of the ClassicalRegister."
LIST_LENGTHS = "The length of the qubits list and the classical bits list are not the same."
NO_NAME = "Unable to create additional classical register. Limit exceeded."


def exact(message):
    return f"^{re.escape(message)}$"


def counter():
    return zl.QuantumCircuit(1, 0).cls_instances()  # reading it this way adds one, as every circuit does


def register_named(circuit, name):
    """Whether the circuit holds a register of that name: a probe copy refuses it again."""
    probe = circuit.copy()
    try:
        probe.AddClBits(0, name)
    except RuntimeError as error:
        assert str(error) == f"{name} Register name already defined."
        return True
    return False


@pytest.fixture
def layout():
    """Qubits 0-1 (qr), ancilla 2 (ar); classical bits 0-1 (c2) and 2 (c1)."""
    qr, ar = zl.QuantumRegister(2, "qr"), zl.AncillaRegister(1, "ar")
    c2, c1 = zl.ClassicalRegister(2, "c2"), zl.ClassicalRegister(1, "c1")
    return zl.QuantumCircuit(qr, ar, c2, c1), qr, ar, c2, c1


# (arguments, pairs measured) for each overload, in registration order.
OVERLOADS = [
    (lambda qr, ar, c2, c1: (0, 2), 1),
    (lambda qr, ar, c2, c1: (1,), 1),
    (lambda qr, ar, c2, c1: (qr,), 2),
    (lambda qr, ar, c2, c1: (qr, c2), 2),
    (lambda qr, ar, c2, c1: (ar,), 1),
    (lambda qr, ar, c2, c1: (ar, c1), 1),
    (lambda qr, ar, c2, c1: ([2, 0, 0],), 3),
    (lambda qr, ar, c2, c1: ((0, 1), [2, 2]), 2),
]


@pytest.mark.parametrize("arguments, pairs", OVERLOADS)
def test_every_overload_returns_a_meas_gate(layout, arguments, pairs):
    qc, *registers = layout
    args = arguments(*registers)
    for label in ("", "m"):
        gate = qc.measure(*args, label) if label else qc.measure(*args)
        assert type(gate) is zl.MeasGate
        assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == (label, label, pairs, pairs)
        assert str(gate) == (f"Gate(label = {label},name = {label},unit = dt,mutable = True,parameterized = False,"
                             f"qubits = {pairs},classical_bits = {pairs},'parameters': [])")
    assert qc.size() == 2 * pairs
    assert qc.count_ops() == {"measure": 2 * pairs}


def test_overload_choice_shows_in_the_bit_refused():
    qc = zl.QuantumCircuit(4, 2)
    with pytest.raises(RuntimeError, match=exact(INVALID_CLBIT)):
        qc.measure(3)  # into clbit 3
    assert qc.measure(3, 1).num_qubits == 1
    assert qc.measure(1, "m").label == "m"  # a str is the label, not a clbit
    with pytest.raises(RuntimeError, match=exact(INVALID_CLBIT)):
        qc.measure([0, 2])  # stops at 2 -> 2, after 0 -> 0
    assert qc.size() == 3
    with pytest.raises(RuntimeError, match=exact(INVALID_QUBIT)):
        qc.measure(7, 9)  # the qubit is checked first
    for refused in ((-1,), (0.5,), (zl.ClassicalRegister(1, "x"),), (0, -1), ("0",)):
        with pytest.raises(TypeError):
            qc.measure(*refused)
    with pytest.raises(TypeError):
        qc.measure(qubit=0, clbit=1)
    assert qc.measure(qubit=0, classical_bit=1).num_clbits == 1
    assert qc.size() == 4


def test_a_circuit_without_classical_bits_refuses_every_measurement():
    qc = zl.QuantumCircuit(2, 0)
    for args in ((0,), (0, 0), ([0],), (zl.QuantumRegister(1, "r"),)):
        with pytest.raises(RuntimeError):
            qc.measure(*args)
    with pytest.raises(RuntimeError, match=exact(INVALID_CLBIT)):
        qc.measure(0, 0)
    assert qc.size() == 0


def test_pair_checks_come_before_any_measurement(layout):
    qc, qr, ar, c2, c1 = layout
    cases = [((qr, c1), QR_SIZES), ((ar, c2), AR_SIZES), (([0, 1], [0]), LIST_LENGTHS), (([], [1]), LIST_LENGTHS)]
    for args, message in cases:
        with pytest.raises(RuntimeError, match=exact(message)):
            qc.measure(*args)
    assert qc.size() == 0
    with pytest.raises(RuntimeError, match=exact(INVALID_QUBIT)):
        qc.measure([0, 5], [0, 1])  # the first measurement stays
    with pytest.raises(RuntimeError, match=exact(INVALID_QUBIT)):
        qc.measure([1, -1])  # a negative list element reaches the check
    assert qc.size() == 2


def test_empty_lists_give_a_named_gate_tied_to_the_circuit(layout):
    qc = layout[0]
    for args in (([], "e"), ([], [], "e")):
        gate = qc.measure(*args)
        assert (gate.label, gate.name, gate.num_qubits, gate.num_clbits) == ("e", "e", 0, 0)
    assert qc.size() == 0


def test_the_same_qubit_twice_is_measured_twice(layout):
    qc = layout[0]
    assert qc.measure([1, 1], [0, 1]).num_qubits == 2
    qc.measure(1)
    assert qc.size() == 3


def test_c_if_conditions_every_measurement_of_the_gate(layout):
    qc, qr, ar, c2, c1 = layout
    gate = qc.measure(qr, c2)
    gate.c_if(c1, 1)
    assert gate.condition_bits() == [2]
    gate.c_if(c2, 3)
    assert (gate.condition_bits(), gate.condition()) == ([0, 1], "c2 == 3")
    single = qc.measure(ar, c1)
    single.c_if(1, 0)
    assert (single.condition_bits(), single.condition()) == ([1], "c2[1] == 0")


# ---- measure_all and measure_active ----


def test_measure_all_adds_the_missing_bits_in_a_meas_register():
    qc = zl.QuantumCircuit(zl.QuantumRegister(3, "q"), zl.ClassicalRegister(1, "c"))
    assert qc.measure_all() is qc
    assert (qc.num_clbits, qc.clbits, qc.size()) == (3, [0, 1, 2], 3)
    assert register_named(qc, "meas") and not register_named(qc, "meas_0")
    qc.measure_all()  # enough bits now: no second register
    assert (qc.num_clbits, qc.size()) == (3, 6)


# Registers of every kind hold names the new register must avoid.
@pytest.mark.parametrize("registers, expected", [
    (lambda: [], "meas"),
    (lambda: [zl.QuantumRegister(1, "meas")], "meas_0"),
    (lambda: [zl.ClassicalRegister(0, "meas"), zl.ClassicalRegister(0, "meas_0"), zl.AncillaRegister(1, "meas_1")],
     "meas_2"),
    (lambda: [zl.ClassicalRegister(0, "meas_0")], "meas"),
], ids=["free", "quantum", "every-kind", "gap"])
@pytest.mark.parametrize("method", ["measure_all", "measure_active"])
def test_the_first_free_meas_name(registers, expected, method):
    qc = zl.QuantumCircuit(zl.QuantumRegister(2, "q"), zl.ClassicalRegister(1, "c"), *registers())
    qc.h(0)
    getattr(qc, method)()
    assert qc.num_clbits == qc.num_qubits + qc.num_ancillas
    assert register_named(qc, expected)


def test_when_every_name_is_taken_nothing_changes():
    names = [f"meas_{n}" for n in range(1000)]
    qc = zl.QuantumCircuit(zl.QuantumRegister(2, "q"), zl.ClassicalRegister(1, "meas"),
                           *[zl.ClassicalRegister(0, name) for name in names])
    qc.h(1)
    for method in (qc.measure_all, qc.measure_active):
        for in_place in (True, False):
            with pytest.raises(RuntimeError, match=exact(NO_NAME)):
                method(inPlace=in_place)
    assert (qc.num_clbits, qc.size()) == (1, 1)
    names.remove("meas_500")
    qc = zl.QuantumCircuit(zl.QuantumRegister(2, "q"), zl.ClassicalRegister(1, "meas"),
                           *[zl.ClassicalRegister(0, name) for name in names])
    qc.measure_all()
    assert register_named(qc, "meas_500")


@pytest.mark.parametrize("method, measured", [("measure_all", 4), ("measure_active", 2)])
def test_not_in_place_the_source_stays_as_it_was(method, measured):
    qc = zl.QuantumCircuit(zl.QuantumRegister(4, "q"), zl.ClassicalRegister(1, "c"), name="src")
    qc.h(0)
    qc.cx(0, 2)
    qc.reset(1)
    before = counter()
    result = getattr(qc, method)(inPlace=False)
    assert counter() - before == 2  # the copy drew a name
    assert result is not qc and type(result) is zl.QuantumCircuit
    assert (result.name, result.num_clbits, result.clbits, result.size()) == ("src", 4, [0, 1, 2, 3], 3 + measured)
    assert result.count_ops()["measure"] == measured
    assert (qc.num_clbits, qc.clbits, qc.size()) == (1, [0], 3)
    assert not register_named(qc, "meas") and register_named(result, "meas")
    # Measuring the source afterwards adds its own register, numbered as if no copy had been made.
    getattr(qc, method)()
    assert (qc.num_clbits, qc.clbits) == (4, [0, 1, 2, 3])


def test_measure_active_measures_the_qubits_that_carry_gates():
    qc = zl.QuantumCircuit(4, 4)
    qc.measure(1)
    qc.reset(3)
    qc.barrier()
    assert qc.measure_active() is qc
    assert qc.count_ops() == {"barrier": 4, "measure": 1, "reset": 1}  # no qubit carries a gate
    qc.h(0)
    qc.cx(0, 2)
    qc.measure_active()
    assert qc.count_ops() == {"barrier": 4, "cx": 1, "h": 1, "measure": 3, "reset": 1}
    with pytest.raises(RuntimeError, match=exact(INVALID_CLBIT)):
        qc.measure(3, 4)  # measure_active added no register: there were enough bits


def test_keywords_and_add_bits():
    a, b = zl.QuantumCircuit(2, 0), zl.QuantumCircuit(2, 0)
    assert a.measure_all(add_bits=False) is a
    b.measure_all(True, True)
    assert (a.num_clbits, a.size()) == (b.num_clbits, b.size()) == (2, 2)
    assert a.measure_all(inPlace=False, add_bits=False).size() == 4
    with pytest.raises(TypeError):
        a.measure_active(inplace=False)
    with pytest.raises(TypeError):
        a.measure_all(inplace=False)
