import pytest

import ZentrixLib as zl

GATE_CLASSES = (
    "HGate XGate IGate TGate SGate TdgGate SdgGate SXGate SXdgGate YGate ZGate PhaseGate RGate RvGate RXGate "
    "RYGate RZGate UnitaryGate UGate U0Gate U1Gate U2Gate U3Gate CXGate CYGate CZGate CHGate CSGate CSdgGate "
    "CSXGate CPGate CRXGate CRYGate CRZGate CUGate RXXGate RYYGate RZXGate RZZGate DCXGate ECRGate ISWAPGate "
    "SWAPGate CU1Gate CU3Gate CCXGate MCXGate MCYGate MCZGate MCSGate MCTGate MCHGate MCR1Gate MCU3Gate CCZGate "
    "CSWAPGate PAULIGate RCCXGate MCPGate MCRXGate MCRYGate MCRZGate GMSGate RCCCXGate C3SQRTX MeasGate "
    "ResetGate UserGate DelayGate BarrierGate"
).split()

EMPTY_TEXT = (
    "Gate(label = ,name = ,unit = dt,mutable = True,parameterized = False,qubits = 0,classical_bits = 0,"
    "'parameters': [])"
)


@pytest.mark.parametrize("name", GATE_CLASSES)
def test_every_gate_class_is_an_empty_gate(name):
    cls = getattr(zl, name)
    assert cls.__bases__ == (zl.Gate,)
    gate = cls()
    assert type(gate) is cls and isinstance(gate, zl.Gate)
    assert (gate.label, gate.name, gate.unit, gate.mutable) == ("", "", "dt", True)
    assert (gate.num_qubits, gate.num_clbits, gate.duration, gate.params) == (0, 0, 0, [])
    assert gate.is_parameterized() is False
    assert str(gate) == repr(gate) == EMPTY_TEXT
    with pytest.raises(TypeError):
        cls("label")


def test_gate_itself_has_no_constructor():
    with pytest.raises(TypeError, match="No constructor defined!"):
        zl.Gate()


def test_gate_without_instructions():
    gate = zl.HGate()
    assert gate.c_if(0, 1) is None
    assert gate.c_if(zl.ClassicalRegister(2), 3) is None
    assert gate.c_if(clbit=2**64 - 1, val=0) is None
    with pytest.raises(IndexError):
        gate.condition()
    with pytest.raises(IndexError):
        gate.condition_bits()


@pytest.mark.parametrize("args", [(-1, 0), (0, -1), (0, 1.5), (2**64, 0), (None, 1), ("c", 1)])
def test_c_if_argument_types(args):
    with pytest.raises(TypeError):
        zl.XGate().c_if(*args)


def test_gate_members_are_read_only():
    gate = zl.RvGate()
    params = gate.params
    params.append(1.0)
    assert gate.params == []
    for name in ["label", "name", "params", "mutable", "unit", "duration", "num_qubits", "num_clbits"]:
        with pytest.raises(AttributeError):
            setattr(gate, name, 1)
    with pytest.raises(AttributeError):
        gate.anything = 1
