import pytest

import ZentrixLib as zl

CLASSES = [
    (zl.QuantumRegister, "QuantumRegister", "q"),
    (zl.AncillaRegister, "AncillaRegister", "a"),
    (zl.ClassicalRegister, "ClassicalRegister", "c"),
]


@pytest.mark.parametrize("cls, text, prefix", CLASSES)
def test_register_methods(cls, text, prefix):
    named, unnamed = cls(5, "reg"), cls(3)
    assert str(named) == repr(named) == f"{text}(5, 'reg')"
    assert str(unnamed) == f"{text}(3, '')"
    assert (named.size(), len(named), named.name(), named.prefix()) == (5, 5, "reg", prefix)
    assert unnamed.name() == "" and unnamed.prefix() == prefix


@pytest.mark.parametrize("cls", [c[0] for c in CLASSES])
def test_free_registers_take_consecutive_starts(cls):
    first = cls(2)
    second = cls(3)
    assert second[0] == first[0] + 2
    assert list(second) == [second[0] + i for i in range(3)]
    base = second[0]
    del second
    assert cls(1)[0] == base  # the released size was given back


@pytest.mark.parametrize("cls", [c[0] for c in CLASSES])
def test_element_access_stops_at_the_ends(cls):
    reg = cls(3)
    zl.QuantumCircuit(zl.QuantumRegister(1), zl.ClassicalRegister(1))  # unrelated layouts change nothing
    for index in [3, -1, 10]:
        with pytest.raises(IndexError, match="^Register index out of range.$"):
            reg[index]
    assert list(cls(0)) == []


@pytest.mark.parametrize("cls", [c[0] for c in CLASSES])
def test_constructor_arguments(cls):
    with pytest.raises(TypeError):
        cls(size=3)
    with pytest.raises(TypeError):
        cls(2**31)
    with pytest.raises(TypeError):
        cls(2.0)
    with pytest.raises(AttributeError):
        cls(1).anything = 1


def test_layout_gives_circuit_indices():
    qr, cr = zl.QuantumRegister(2), zl.ClassicalRegister(3)
    assert str(cr) == "ClassicalRegister(3, '')"
    zl.QuantumCircuit(zl.QuantumRegister(4), qr, cr)
    assert str(qr) == "QuantumRegister(2, 'q1')"
    assert str(cr) == "ClassicalRegister(3, 'meas')"
    assert list(qr) == [4, 5] and qr[1] == 5
    assert list(cr) == [0, 1, 2]
