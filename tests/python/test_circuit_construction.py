import gc
import re

import pytest

import ZentrixLib as zl

NOTICE = (
    "You are using a function call which currently creates an equivalent number of classical bits as that of "
    "the qubits.\n"
    "This functionality will be removed in an upcoming version. You have to explicity create the number of "
    "classical bits required.\n"
    "Example:\nnum_qubits = 5\nnum_clbits = 4\n"
    'qc = QuantumCircuit(num_qubits, num_clbits, name="myCircuit")\n'
)


def default_number(circuit):
    match = re.fullmatch(r"circuit_(\d+)", circuit.name)
    assert match, circuit.name
    return int(match.group(1))


def next_default_number():
    return default_number(zl.QuantumCircuit(1, 0))


@pytest.mark.parametrize(
    "args, kwargs, qubits, clbits, notice",
    [
        ((3, 2), {}, 3, 2, False),
        ((3, 0), {}, 3, 0, False),
        ((), {"num_qubits": 2, "num_cbits": 1}, 2, 1, False),
        ((3,), {}, 3, 3, True),
        ((3, "x"), {}, 3, 3, True),
        ((3,), {"name": "x"}, 3, 3, True),
        ((1000,), {}, 1000, 1000, True),
        ((1000, 1), {"metadata": {"ignored": 1}}, 1000, 1, False),
    ],
)
def test_count_forms(capsys, args, kwargs, qubits, clbits, notice):
    circuit = zl.QuantumCircuit(*args, **kwargs)
    assert circuit.num_qubits == qubits and circuit.num_ancillas == 0
    assert circuit.num_clbits == clbits
    assert circuit.qubits == list(range(qubits))
    assert circuit.clbits == list(range(clbits))
    assert capsys.readouterr().out == (NOTICE if notice else "")


def test_count_form_names_and_fixed_members():
    first = next_default_number()
    circuit = zl.QuantumCircuit(3, 2, global_phase=0.5)
    assert default_number(circuit) == first + 1
    assert zl.QuantumCircuit(3, 2, "mine").name == "mine"
    assert next_default_number() == first + 2
    assert (circuit.header, circuit.instances, circuit.prefix) == ("OPENQASM 2.0;", 153, "circuit")
    assert circuit.global_phase == 0.5
    # The layout named the registers q and meas: those names are taken.
    with pytest.raises(RuntimeError, match="^meas Register name already defined.$"):
        circuit.AddClBits(1, "meas")
    with pytest.raises(RuntimeError, match="^q Register name already defined.$"):
        circuit.AddClBits(1, "q")


# One limit for every form: the single-count form once gave 1000 qubits for 0 or 2000.
@pytest.mark.parametrize("args", [(0, 1), (1001, 1), (0,), (1001,), (2000,)])
def test_count_form_qubit_limits(capsys, args):
    first = next_default_number()
    with pytest.raises(ValueError, match="^Invalid number of qubits passed.$"):
        zl.QuantumCircuit(*args)
    assert next_default_number() == first + 1
    assert capsys.readouterr().out == ""


def test_count_form_refuses_too_many_classical_bits():
    with pytest.raises(ValueError, match="^Invalid number of classical bits passed.$"):
        zl.QuantumCircuit(2, 2**31)


@pytest.mark.parametrize(
    "make_args",
    [
        lambda: (-1, 2),
        lambda: (2.0, 1),
        lambda: (zl.QuantumRegister(2), 5),
        lambda: ("state.bin",),
        lambda: (zl.QuantumRegister(2), zl.ClassicalRegister(2), "name"),
        lambda: (None,),
    ],
)
def test_other_positional_arguments_reach_the_register_form(capsys, make_args):
    with pytest.raises(ValueError, match="^Invalid argument passed to constructor.$"):
        zl.QuantumCircuit(*make_args())
    assert capsys.readouterr().out == ""


def test_metadata_must_be_a_dict():
    with pytest.raises(TypeError):
        zl.QuantumCircuit(2, 1, metadata=[1])


def test_no_arguments(capsys):
    circuit = zl.QuantumCircuit()
    assert (circuit.num_qubits, circuit.num_clbits, circuit.clbits) == (0, 0, [])
    assert capsys.readouterr().out == NOTICE
    with pytest.raises(RuntimeError, match="^meas Register name already defined.$"):
        circuit.AddClBits(1, "meas")


def test_register_form_lays_out_and_writes_back(capsys):
    q1, q2 = zl.QuantumRegister(2), zl.QuantumRegister(3)
    anc = zl.AncillaRegister(2)
    c1, c2 = zl.ClassicalRegister(1), zl.ClassicalRegister(4)
    circuit = zl.QuantumCircuit(q1, anc, c1, q2, c2, name="regs")
    assert capsys.readouterr().out == ""
    assert [q1.name(), q2.name(), anc.name(), c1.name(), c2.name()] == ["q", "q1", "a", "meas", "meas_1"]
    assert [list(q1), list(q2), list(anc), list(c1), list(c2)] == [[0, 1], [2, 3, 4], [5, 6], [0], [1, 2, 3, 4]]
    assert (circuit.num_qubits, circuit.num_ancillas, circuit.num_clbits) == (5, 2, 5)
    assert circuit.qubits == [0, 1, 2, 3, 4]
    assert circuit.ancillas == [5, 6]
    assert circuit.clbits == [0, 1, 2, 3, 4]
    assert circuit.name == "regs"


def test_register_form_adds_classical_bits_when_none_given(capsys):
    qr, ar = zl.QuantumRegister(2), zl.AncillaRegister(1)
    circuit = zl.QuantumCircuit(qr, ar)
    assert capsys.readouterr().out == NOTICE
    assert circuit.num_clbits == 3 and circuit.clbits == [0, 1, 2]
    assert ar[0] == 2
    only_empty = zl.QuantumCircuit(zl.QuantumRegister(2), zl.ClassicalRegister(0))
    assert capsys.readouterr().out == NOTICE
    assert only_empty.num_clbits == 2


@pytest.mark.parametrize("make_registers, qubits, ancillas", [
    (lambda: [zl.QuantumRegister(1200), zl.ClassicalRegister(1)], 1200, 0),
    (lambda: [zl.QuantumRegister(600), zl.AncillaRegister(401)], 600, 401),
    (lambda: [zl.QuantumRegister(1000), zl.QuantumRegister(1), zl.ClassicalRegister(2)], 1001, 0),
])
def test_register_form_sets_no_qubit_bound(capsys, make_registers, qubits, ancillas):
    circuit = zl.QuantumCircuit(*make_registers())
    capsys.readouterr()
    assert (circuit.num_qubits, circuit.num_ancillas) == (qubits, ancillas)


def test_a_ghz_state_past_a_thousand_qubits_runs():
    # Large registers are what a matrix-product state is for: every shot of a
    # GHZ state reads all zeros or all ones.
    n = 3000
    circuit = zl.QuantumCircuit(zl.QuantumRegister(n), zl.ClassicalRegister(n))
    circuit.h(0)
    for i in range(n - 1):
        circuit.cx(i, i + 1)
    circuit.measure(list(range(n)), list(range(n)))
    counts = zl.ZentrixProvider().get_backend("cedar_zentrix").run(circuit, shots=8).result().get_counts()
    assert sum(counts.values()) == 8
    assert set(counts) <= {"0" * n, "1" * n}


def test_register_form_takes_the_largest_circuit():
    circuit = zl.QuantumCircuit(zl.QuantumRegister(999), zl.AncillaRegister(1), zl.ClassicalRegister(1))
    assert (circuit.num_qubits, circuit.num_ancillas) == (999, 1)


def test_same_register_twice_gets_the_second_copy():
    qr = zl.QuantumRegister(2)
    circuit = zl.QuantumCircuit(qr, qr, zl.ClassicalRegister(1))
    assert qr.name() == "q1" and list(qr) == [2, 3]
    assert circuit.qubits == [0, 1, 2, 3]


def test_register_form_name_clash_leaves_caller_registers_alone():
    qr, cr = zl.QuantumRegister(2, "r"), zl.ClassicalRegister(2, "r")
    before = [(qr.name(), qr[0]), (cr.name(), cr[0])]
    unnamed = zl.QuantumRegister(1)
    with pytest.raises(RuntimeError, match="^r Register name already defined.$"):
        zl.QuantumCircuit(unnamed, qr, cr)
    assert [(qr.name(), qr[0]), (cr.name(), cr[0])] == before
    assert unnamed.name() == ""


@pytest.mark.parametrize(
    "make_registers",
    [
        lambda: [zl.QuantumRegister(2), zl.QuantumRegister(-1), zl.ClassicalRegister(1)],
        lambda: [zl.QuantumRegister(2), zl.ClassicalRegister(-3)],
        lambda: [zl.QuantumRegister(2**31 - 1), zl.AncillaRegister(1), zl.ClassicalRegister(1)],
        lambda: [zl.QuantumRegister(1), zl.ClassicalRegister(2**31 - 1), zl.ClassicalRegister(1)],
    ],
)
def test_register_form_refuses_bad_sizes_first(capsys, make_registers):
    registers = make_registers()
    before = [(r.name(), r.size()) for r in registers]
    first = next_default_number()
    with pytest.raises(ValueError, match="^Invalid argument passed to constructor.$"):
        zl.QuantumCircuit(*registers)
    assert capsys.readouterr().out == ""
    assert next_default_number() == first + 1
    assert [(r.name(), r.size()) for r in registers] == before


def test_add_clbits():
    circuit = zl.QuantumCircuit(1, 3)
    assert circuit.AddClBits(2) is None
    assert circuit.num_clbits == 5 and circuit.clbits == [0, 1, 2, 3, 4]
    with pytest.raises(RuntimeError, match="^meas_2 Register name already defined.$"):
        circuit.AddClBits(1, "meas_2")
    circuit.AddClBits(0, "x")
    assert circuit.num_clbits == 5
    circuit.AddClBits(num_clbits=1, reg_name="y")
    assert circuit.clbits == [0, 1, 2, 3, 4, 5]


@pytest.mark.parametrize(
    "args, error, message",
    [
        ((-1,), TypeError, None),
        ((2**64,), TypeError, None),
        ((1.0,), TypeError, None),
        ((2**31,), ValueError, "^Invalid number of classical bits passed.$"),
        ((2**63,), ValueError, "^Invalid number of classical bits passed.$"),
        ((1, "q"), RuntimeError, "^q Register name already defined.$"),
    ],
)
def test_add_clbits_refusals_change_nothing(args, error, message):
    circuit = zl.QuantumCircuit(2, 2)
    with pytest.raises(error, match=message):
        circuit.AddClBits(*args)
    assert circuit.num_clbits == 2 and circuit.clbits == [0, 1]
    circuit.AddClBits(1)  # the default name the refused call would have drawn is still free
    assert circuit.num_clbits == 3


def test_circuit_properties():
    q1, q2 = zl.QuantumRegister(2), zl.QuantumRegister(3)
    circuit = zl.QuantumCircuit(q1, q2, zl.ClassicalRegister(2))
    assert circuit.qubits == [q1[0], q1[1], q2[0], q2[1], q2[2]]
    assert circuit.ancillas == []
    assert circuit.layout is None
    assert circuit.num_parameters == 0
    first = circuit.calibrations
    assert first == {} and first is not circuit.calibrations
    first["x"] = 1
    assert circuit.calibrations == {}
    assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}", circuit.op_start_times)
    for attribute in ["name", "num_qubits", "global_phase", "qubits", "calibrations"]:
        with pytest.raises(AttributeError):
            setattr(circuit, attribute, 1)


def next_start(cls):
    # Circuits of earlier tests that only the cycle collector frees give their shares back first.
    gc.collect()
    return cls(1)[0]  # the register goes at once, so this reads the running total


def test_running_totals_follow_the_registers_a_circuit_made(capsys):
    qr, cr = zl.QuantumRegister(2), zl.ClassicalRegister(1)
    quantum, classical = next_start(zl.QuantumRegister), next_start(zl.ClassicalRegister)
    copies = zl.QuantumCircuit(qr, cr)  # copies take no share of the totals
    assert (next_start(zl.QuantumRegister), next_start(zl.ClassicalRegister)) == (quantum, classical)
    counted = zl.QuantumCircuit(3, 2)
    # The classical register of 5 bits added for lack of one is the circuit's own.
    added = zl.QuantumCircuit(zl.QuantumRegister(4), zl.AncillaRegister(1))
    assert (next_start(zl.QuantumRegister), next_start(zl.ClassicalRegister)) == (quantum + 3, classical + 2 + 5)
    added.AddClBits(6)
    assert next_start(zl.ClassicalRegister) == classical + 13
    del copies, counted, added
    assert (next_start(zl.QuantumRegister), next_start(zl.ClassicalRegister)) == (quantum, classical)
    assert capsys.readouterr().out == NOTICE
