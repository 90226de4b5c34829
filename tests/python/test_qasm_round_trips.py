"""What qasm3() and qasm() write, our readers read back as the circuit that runs.

Each case is written in both dialects (qasm3() with its parameters unbound and bound on
reading under the written input names, qasm() bound), read back by OpenQASM().loads and
QuantumCircuit.from_qasm_str (OpenQASM 3) or QuantumCircuit.from_qasm_str (OpenQASM 2), and
the run of what was read is compared with the run of the circuit itself: final statevectors,
or counts when the circuit measures or resets (random_round_trip_circuits.py says how). A
refusal of the written text is a failure. The named cases hold one known fault each; the
random table (a fixed list of seeds) holds every kind of element several times.
"""
from collections import Counter
from functools import partial

import pytest

import ZentrixLib as zl
from random_round_trip_circuits import (CAUSES, DIALECTS, FORMAL_NAMES, GATE_KINDS, NAME_POOLS, case_of,
                                        random_case, round_trip)

SEEDS = range(200)


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


def assert_read_back_right(case, dialect, backend):
    outcomes = round_trip(case, dialect, backend)
    wrong = [str(outcome) for outcome in outcomes if outcome.verdict not in ("right", "beyond OpenQASM 2")]
    held = ", ".join(f"{c} ({CAUSES[c][0]})" for c in case.causes_in(dialect)) or "none"
    assert not wrong, f"{case.label}: " + "; ".join(wrong) + f"; known causes held: {held}"


def layered(qubits, clbits=0, registers=None):
    """A circuit whose first layer of ry makes every later gate visible in the state."""
    circuit = zl.QuantumCircuit(*registers) if registers else zl.QuantumCircuit(qubits, clbits)
    for qubit in range(qubits):
        circuit.ry(0.3 + 0.4 * qubit, qubit)
    return circuit


# ---- a block named like a library gate --------------------------------------------------------

def library_named_block(name, qubits, how="name"):
    """A block of h, ry and cx named name, by its circuit's name or by to_gate's label."""
    body = zl.QuantumCircuit(qubits, 0, name=name if how == "name" else "body")
    body.h(0)
    body.ry(0.7, qubits - 1)
    body.cx(0, qubits - 1)
    circuit = layered(qubits)
    circuit.append(body.to_gate(label=name) if how == "label" else body.to_gate(), list(range(qubits)))
    return case_of(f"a block named {name} on {qubits} qubits, by its {how}", circuit)


OWN_COUNTS = {"ccx": 3, "cswap": 3, "csx": 2, "rccx": 3, "rc3x": 4, "c3x": 4, "c4x": 5, "c3sqrtx": 4,
              **{name: 2 for name in ["cp", "crx", "cry", "crz", "cu", "cu1", "cu3", "rxx", "rzz"]}}


# ---- rv of numbers beside rv of parameters ----------------------------------------------------

def numeric_and_symbolic_rv(numeric_first):
    t = zl.Parameter("t")
    circuit = layered(2)
    for form in ([0, 1] if numeric_first else [1, 0]):
        if form == 0:
            circuit.rv(0.1, 0.2, 0.3, 0)
        else:
            circuit.rv(t, t, t, 1)
    return case_of("rv(0.1, 0.2, 0.3) and rv(t, t, t)", circuit, {"t": 0.5})


# ---- names of formals; a Parameter and a ParameterVector of one name --------------------------

def formal_named_nested_block(name):
    """A block named like a formal inside a block whose formals (q_a to q_c, p0 to p2) it meets."""
    inner = zl.QuantumCircuit(1, 0, name=name)
    inner.rx(0.4, 0)
    middle = zl.QuantumCircuit(3, 0, name="middle")
    for qubit, (rotation, parameter) in enumerate(zip(["ry", "rz", "rx"], ["a", "b", "c"])):
        getattr(middle, rotation)(zl.Parameter(parameter), qubit)
    middle.append(inner.to_gate(), [1])
    middle.cx(0, 2)
    circuit = layered(3)
    circuit.append(middle.to_gate(), [0, 1, 2])
    return case_of(f"a block named {name} inside a block", circuit, {"a": 0.6, "b": -0.7, "c": 1.2})


def parameter_beside_vector(scalar_first):
    t, v = zl.Parameter("t"), zl.ParameterVector("t", 2)
    circuit = layered(2)
    uses = [lambda: circuit.rx(t, 0), lambda: circuit.ry(v[1], 1)]
    for use in (uses if scalar_first else uses[::-1]):
        use()
    return case_of('Parameter("t") beside ParameterVector("t", 2)', circuit, {"t": 0.5, "t[1]": -0.8})


# ---- blocks holding measure, reset or a condition ---------------------------------------------

def classical_block(content, form):
    """A block of two qubits and a bit whose body measures, resets or reads a condition on the
    outer register's bit 0 (measured before), as a gate, a repeated gate or nested in a block."""
    bits = zl.ClassicalRegister(1, "m")
    body = zl.QuantumCircuit(zl.QuantumRegister(2, "b"), bits, name="inner")
    body.h(0)
    body.cx(0, 1)
    {"measure": lambda: body.measure(1, 0), "reset": lambda: body.reset(0),
     "condition": lambda: body.ry(1.1, 1).c_if(bits, 1)}[content]()
    if form == "nested":
        outer = zl.QuantumCircuit(zl.QuantumRegister(2, "o"), zl.ClassicalRegister(1, "n"), name="outer")
        outer.append(body.to_gate(), [0, 1], [0])
        block = outer.to_gate()
    else:
        block = body.to_gate() if form == "to_gate" else body.repeat(2).to_gate()
    circuit = layered(2, 3)
    circuit.measure(0, 0)
    circuit.append(block, [0, 1], [0] if content == "condition" else [1])
    circuit.measure(1, 2)
    return case_of(f"a block holding a {content}, {form}", circuit, stochastic=True)


# ---- conditions on a register wider than 64 bits ----------------------------------------------

def wide_condition(measured, value):
    wide = zl.ClassicalRegister(65, "w")
    circuit = layered(2, registers=[zl.QuantumRegister(2, "q"), wide])
    if measured:
        circuit.measure(0, 0)
    circuit.x(1).c_if(wide, value)
    circuit.h(1)
    if measured:
        circuit.measure(1, 64)
    return case_of(f"x conditioned on a 65-bit register == {value}", circuit, stochastic=measured)


# ---- refused at the call or written ------------------------------------------------------------

def empty_pauli():
    circuit = layered(1)
    circuit.pauli([], "")
    return case_of('pauli([], "")', circuit)


def huge_rv(values):
    circuit = layered(1)
    circuit.rv(*values, 0)
    return case_of(f"rv{tuple(values)}", circuit)


# ---- found by the random table ----------------------------------------------------------------

def unitary_in(place):
    circuit = layered(2)
    target = circuit
    if place == "block":
        target = zl.QuantumCircuit(1, 0, name="holder")
    target.unitary(0.6, 0.8j, 0.8j, 0.6, 0)
    if place == "block":
        circuit.append(target.to_gate(), [1])
    return case_of(f"a unitary in the {place}", circuit)


def parameter_delay_in_block():
    body = zl.QuantumCircuit(1, 0, name="waits")
    body.delay(zl.Parameter("d"), 0, unit="ns")
    body.rx(0.4, 0)
    circuit = layered(1)
    circuit.append(body.to_gate(), [0])
    return case_of("a delay of a Parameter in a block", circuit, {"d": 3.0})


def numbered_block_name():
    """Two blocks named blk are written blk_1 and blk_2; a third block is named blk_1."""
    circuit = layered(1)
    for name, gate in (("blk", "x"), ("blk", "h"), ("blk_1", "s")):
        body = zl.QuantumCircuit(1, 0, name=name)
        getattr(body, gate)(0)
        circuit.append(body.to_gate(), [0])
    return case_of("blocks named blk, blk and blk_1", circuit)


def named_unitary(what):
    """A block or a Parameter named unitary, beside a unitary gate."""
    circuit = layered(1)
    circuit.unitary(0.6, 0.8j, 0.8j, 0.6, 0)
    if what == "block":
        body = zl.QuantumCircuit(1, 0, name="unitary")
        body.x(0)
        circuit.append(body.to_gate(), [0])
        return case_of("a block named unitary beside a unitary", circuit)
    circuit.rx(zl.Parameter("unitary"), 0)
    return case_of("a Parameter named unitary beside a unitary", circuit, {"unitary": 0.3})


def program_with_qubits_named_c():
    """A condition reads a measured bit: the OpenQASM 3 text is run as a program."""
    bits = zl.ClassicalRegister(2, "b")
    circuit = layered(2, registers=[zl.QuantumRegister(2, "c"), bits])
    circuit.measure(0, 0)
    circuit.x(1).c_if(bits, 1)
    circuit.measure(1, 1)
    return case_of("a quantum register named c, a condition on a measured bit", circuit, stochastic=True)


NAMED = {
    **{f"library-name-{name}": partial(library_named_block, name, qubits) for name, qubits in OWN_COUNTS.items()},
    "library-name-csx-3-qubits": partial(library_named_block, "csx", 3),
    "library-name-ccx-2-qubits": partial(library_named_block, "ccx", 2),
    "library-name-cp-3-qubits": partial(library_named_block, "cp", 3),
    "library-name-csx-label": partial(library_named_block, "csx", 2, "label"),
    "library-name-crx-label": partial(library_named_block, "crx", 2, "label"),
    "rv-forms-numeric-first": partial(numeric_and_symbolic_rv, True),
    "rv-forms-symbolic-first": partial(numeric_and_symbolic_rv, False),
    **{f"formal-name-{name}": partial(formal_named_nested_block, name) for name in sorted(FORMAL_NAMES)},
    "parameter-vector-name-scalar-first": partial(parameter_beside_vector, True),
    "parameter-vector-name-vector-first": partial(parameter_beside_vector, False),
    **{f"measured-block-{content}-{form}": partial(classical_block, content, form)
       for content in ["measure", "reset", "condition"] for form in ["to_gate", "repeat", "nested"]},
    "wide-condition-unmeasured-true": partial(wide_condition, False, 0),
    "wide-condition-unmeasured-false": partial(wide_condition, False, 2 ** 64 - 1),
    "wide-condition-measured": partial(wide_condition, True, 1),
    "qasm2-unitary": partial(unitary_in, "circuit"),
    "qasm2-unitary-in-block": partial(unitary_in, "block"),
    "parameter-delay-in-block": parameter_delay_in_block,
    "numbered-name": numbered_block_name,
    "unitary-name-block": partial(named_unitary, "block"),
    "unitary-name-parameter": partial(named_unitary, "parameter"),
    "program-qubits-c": program_with_qubits_named_c,
}
# These may be refused at the call (a refusal of the written text is still a failure).
MAY_BE_REFUSED_AT_CALL = {
    "refused-value-empty-pauli": empty_pauli,
    "refused-value-huge-rv": partial(huge_rv, [1e300, 0.0, 0.0]),
    "refused-value-huge-rv-all": partial(huge_rv, [1e300, 1e300, 1e300]),
    "refused-value-largest-rv": partial(huge_rv, [1.7976931348623157e308, 0.0, 0.0]),
}


@pytest.mark.parametrize("dialect", DIALECTS)
@pytest.mark.parametrize("name", sorted(NAMED))
def test_named_case_reads_back_as_the_circuit_that_runs(name, dialect, backend):
    assert_read_back_right(NAMED[name](), dialect, backend)


@pytest.mark.parametrize("dialect", DIALECTS)
@pytest.mark.parametrize("name", sorted(MAY_BE_REFUSED_AT_CALL))
def test_value_refused_at_the_call_or_read_back(name, dialect, backend):
    try:
        case = MAY_BE_REFUSED_AT_CALL[name]()
    except (ValueError, RuntimeError):
        return
    assert_read_back_right(case, dialect, backend)


@pytest.mark.parametrize("dialect", DIALECTS)
@pytest.mark.parametrize("seed", SEEDS)
def test_random_circuit_reads_back_as_the_circuit_that_runs(seed, dialect, backend):
    assert_read_back_right(random_case(seed), dialect, backend)


def test_the_random_table_holds_every_element_several_times():
    cases = [random_case(seed) for seed in SEEDS]
    held = sum((case.tags for case in cases), start=Counter())
    expected = ([f"gate {kind}" for kind in GATE_KINDS]
                + [f"block {form}" for form in ["to_gate", "label", "circuit", "repeat", "repeat to_gate", "control"]]
                + [f"block at level {level}" for level in (1, 2, 3)]
                + [f"measured block {form}" for form in ["to_gate", "repeat(2).to_gate", "circuit"]]
                + [f"measured block at level {level}" for level in (1, 2)]
                + ["condition on a register", "condition on a bit", "condition on a block",
                   "condition on a measured block", "register of 65 bits", "gate on a register", "parameter",
                   "parameter vector", "measure", "reset"]
                + [f"{use} name: {pool}" for use in ["register", "block", "parameter", "gate label"]
                   for pool in NAME_POOLS])
    assert {element: held[element] for element in expected if held[element] < 3} == {}
    causes = Counter(cause for case in cases for cause in case.causes)
    listed = ["library-name", "rv-forms", "formal-name", "parameter-vector-name", "measured-block", "wide-condition"]
    assert {cause: causes[cause] for cause in listed if causes[cause] < 3} == {}
