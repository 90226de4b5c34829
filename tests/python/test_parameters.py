"""ParameterVector and QuantumCircuit.assign_parameters, as a user meets them.

A bound circuit is compared with the same circuit built from numbers, through
the OpenQASM text both write (17 significant digits per angle)."""
import fractions
import re

import numpy as np
import pytest

import ZentrixLib as zl

NOT_FOUND = "Parameter not found for gate: "
INVALID_PARAMETER = "Invalid Parameter passed to the function."


# ---- ParameterVector ----

def test_vector_names_its_members_by_position():
    v = zl.ParameterVector("v", 3)
    assert v.name() == "v"
    assert [p.name() for p in v.params()] == ["v[0]", "v[1]", "v[2]"]
    assert [v[i].name() for i in range(3)] == ["v[0]", "v[1]", "v[2]"]
    assert str(v) == "v, [v[0], v[1], v[2]]"
    assert repr(v) == "ParameterVector(name = v, length = 3)"
    # Members reach Python as copies: dropping or renaming nothing changes the vector.
    first = v.params()
    del first
    assert [p.name() for p in v.params()] == ["v[0]", "v[1]", "v[2]"]
    assert v[1] is not v[1]


def test_empty_vector():
    v = zl.ParameterVector("v", 0)
    assert str(v) == "v, []"
    assert v.params() == []
    with pytest.raises(RuntimeError, match=r"^Invalid index passed\.$"):
        v[0]


def test_item_access_bounds():
    v = zl.ParameterVector("v", 3)
    with pytest.raises(RuntimeError, match=r"^Invalid index passed\.$"):
        v[3]
    with pytest.raises(IndexError):  # no counting from the end
        v[-1]
    with pytest.raises(TypeError):  # the index is a 32-bit int
        v[2**31]


@pytest.mark.parametrize("name, position", [
    ("v[0]", 0), ("v[2]", 2), ("v[ 2]", 2), ("v[2]x", 2), ("v[+1]", 1), ("v[1x]", 1),
])
def test_index_reads_the_position_from_the_name(name, position):
    assert zl.ParameterVector("v", 3).index(zl.Parameter(name)) == position


@pytest.mark.parametrize("name", [
    "w[1]", "v[3]", "v[-1]", "v", "", "v[x]", "v[]", "v[2", "vv[1]", "v[99999999999]",
])
def test_index_refuses_other_names(name):
    with pytest.raises(RuntimeError, match=f"^{INVALID_PARAMETER}$".replace(".", r"\.")):
        zl.ParameterVector("v", 3).index(zl.Parameter(name))


def test_index_of_members_of_another_vector_with_the_same_name():
    other = zl.ParameterVector("v", 5)
    assert zl.ParameterVector("v", 3).index(other[2]) == 2


def test_resize_drops_and_regrows_members():
    v = zl.ParameterVector("v", 3)
    v.resize(1)
    assert str(v) == "v, [v[0]]"
    assert repr(v) == "ParameterVector(name = v, length = 1)"
    with pytest.raises(RuntimeError):
        v[1]
    v.resize(3)
    assert [p.name() for p in v.params()] == ["v[0]", "v[1]", "v[2]"]
    v.resize(3)
    assert str(v) == "v, [v[0], v[1], v[2]]"


def test_negative_lengths_are_refused_before_anything_changes():
    v = zl.ParameterVector("v", 2)
    with pytest.raises(IndexError):
        v.resize(-1)
    assert repr(v) == "ParameterVector(name = v, length = 2)"
    with pytest.raises(IndexError):
        zl.ParameterVector("w", -1)


def test_vector_arguments_are_typed():
    with pytest.raises(TypeError):
        zl.ParameterVector("v", "3")
    with pytest.raises(TypeError):
        zl.ParameterVector("v", 3).index(None)


# ---- assign_parameters ----

def build(angles):
    """One circuit of many parameterised kinds; angles are numbers or Parameters."""
    a, b, c, d = angles
    qc = zl.QuantumCircuit(3, 0, "bound")
    qc.rx(a, 0)
    qc.u(a, b, c, 1)
    qc.rv(b, c, d, 2)
    qc.crz(d, 0, 2)
    qc.cu(a, b, c, d, 1, 0)
    qc.rzz(c, 2, 1)
    return qc


VALUES = [0.5, -1.25, 2.0, 0.75]


def test_binding_gives_the_circuit_built_from_numbers():
    v = zl.ParameterVector("v", 4)
    symbolic = build([v[i] for i in range(4)])
    bound = symbolic.assign_parameters({f"v[{i}]": x for i, x in enumerate(VALUES)})
    assert isinstance(bound, zl.QuantumCircuit)
    assert bound.qasm() == build(VALUES).qasm()


def test_delay_duration_is_bound_in_nanoseconds():
    qc = zl.QuantumCircuit(1, 0)
    qc.delay(zl.Parameter("d"), 0, "us")
    numeric = zl.QuantumCircuit(1, 0)
    numeric.delay(3, 0, "us")
    assert qc.assign_parameters({"d": 3}).qasm() == numeric.qasm()


def test_copy_by_default_in_place_on_request():
    theta = zl.Parameter("theta")
    qc = zl.QuantumCircuit(1, 0, "named")
    qc.rx(theta, 0)
    before = qc.qasm()
    bound = qc.assign_parameters({"theta": 0.5})
    assert bound is not qc and bound.name == "named"
    assert qc.qasm() == before
    assert qc.assign_parameters({"theta": 0.5}, inplace=True) is None
    assert qc.qasm() == bound.qasm() != before


def test_keys_as_bytes_and_first_of_equal_names_wins():
    def rx_circuit(angle):
        qc = zl.QuantumCircuit(1, 0)
        qc.rx(angle, 0)
        return qc

    symbolic = rx_circuit(zl.Parameter("theta"))
    assert symbolic.assign_parameters({b"theta": 0.5}).qasm() == rx_circuit(0.5).qasm()
    # "theta" and b"theta" are different dictionary keys naming the same parameter.
    assert symbolic.assign_parameters({"theta": 0.5, b"theta": 2.0}).qasm() == rx_circuit(0.5).qasm()
    assert symbolic.assign_parameters({b"theta": 2.0, "theta": 0.5}).qasm() == rx_circuit(2.0).qasm()
    # str keys are their UTF-8 bytes.
    assert rx_circuit(zl.Parameter("θ")).assign_parameters({"θ".encode(): 0.5}).qasm() == rx_circuit(0.5).qasm()


@pytest.mark.parametrize("value, expected", [
    (True, 1.0), (3, 3.0), (np.float32(0.25), 0.25), (np.int64(-2), -2.0), (fractions.Fraction(1, 4), 0.25),
])
def test_values_are_anything_float_accepts_without_parsing(value, expected):
    qc, numeric = zl.QuantumCircuit(1, 0), zl.QuantumCircuit(1, 0)
    qc.rz(zl.Parameter("a"), 0)
    numeric.rz(expected, 0)
    assert qc.assign_parameters({"a": value}).qasm() == numeric.qasm()


@pytest.mark.parametrize("key, value", [
    (1, 0.5), (zl.Parameter("b"), 0.5), ("b", "0.5"), ("b", None), ("b", 1j), ("b", 10**400),
])
def test_bad_keys_and_values_are_refused_before_anything_changes(key, value):
    qc = zl.QuantumCircuit(1, 0)
    qc.rx(zl.Parameter("a"), 0)
    before = qc.qasm()
    with pytest.raises(RuntimeError):
        qc.assign_parameters({"a": 0.1, key: value}, inplace=True)
    assert qc.qasm() == before


def test_a_parameter_key_is_refused_with_the_name_to_use():
    qc = zl.QuantumCircuit(1, 0)
    qc.rx(zl.Parameter("theta"), 0)
    with pytest.raises(RuntimeError, match=re.escape("""use its name, as in {'theta': value}""")):
        qc.assign_parameters({zl.Parameter("theta"): 0.5})


def test_missing_name_names_the_gate_and_keeps_earlier_bindings_in_place():
    qc = zl.QuantumCircuit(2, 0)
    qc.rx(zl.Parameter("a"), 0)
    qc.crx(zl.Parameter("b"), 0, 1)
    before = qc.qasm()
    with pytest.raises(RuntimeError, match=f"^{NOT_FOUND}RX$"):
        qc.assign_parameters({"a": 0.5})  # the copy is discarded
    assert qc.qasm() == before
    with pytest.raises(RuntimeError, match=f"^{NOT_FOUND}RX$"):
        qc.assign_parameters({"b": 0.5, "A": 1.0}, inplace=True)
    with pytest.raises(RuntimeError, match=f"^{NOT_FOUND}RX$"):
        qc.assign_parameters({"a": 0.5}, inplace=True)  # crx's display name is RX too
    # rx stayed bound; a full binding completes the circuit.
    qc.assign_parameters({"b": -0.5}, inplace=True)
    numeric = zl.QuantumCircuit(2, 0)
    numeric.rx(0.5, 0)
    numeric.crx(-0.5, 0, 1)
    assert qc.qasm() == numeric.qasm()


def test_names_that_are_numbers_bind_to_themselves():
    qc = zl.QuantumCircuit(1, 0)
    qc.p(zl.Parameter("0.5"), 0)
    qc.p(zl.Parameter("2theta"), 0)
    numeric = zl.QuantumCircuit(1, 0)
    numeric.p(0.5, 0)
    numeric.p(0.3, 0)
    assert qc.assign_parameters({"0.5": 9.0, "2theta": 0.3}).qasm() == numeric.qasm()


def test_compatibility_keywords_change_nothing():
    qc = zl.QuantumCircuit(1, 0)
    qc.ry(zl.Parameter("a"), 0)
    plain = qc.assign_parameters({"a": 0.2}).qasm()
    for flat_input in (False, True):
        for strict in (False, True):
            assert qc.assign_parameters({"a": 0.2}, flat_input=flat_input, strict=strict).qasm() == plain
            assert qc.assign_parameters(dict_parameters={"a": 0.2}, inplace=False).qasm() == plain


def test_circuit_without_parameters_gives_a_plain_copy():
    qc = zl.QuantumCircuit(2, 0)
    qc.h(0)
    qc.cx(0, 1)
    copy = qc.assign_parameters({"unused": 1.0})
    assert copy is not qc and copy.qasm() == qc.qasm()


def test_blocks_are_bound_through_their_bodies():
    def body(angles):
        sub = zl.QuantumCircuit(2, 0, "sub")
        sub.rx(angles[0], 0)
        sub.cp(angles[1], 0, 1)
        return sub

    symbolic, numeric = zl.QuantumCircuit(2, 0), zl.QuantumCircuit(2, 0)
    symbolic.append(body([zl.Parameter("a"), zl.Parameter("b")]), [0, 1])
    numeric.append(body([0.5, 0.25]), [0, 1])
    assert symbolic.assign_parameters({"a": 0.5, "b": 0.25}).qasm() == numeric.qasm()
