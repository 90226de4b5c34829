"""QuantumCircuit.inverse and QuantumCircuit.control from Python. Their effect is
checked through the QASM text, read back by Qiskit, against Qiskit's own
inverse and controlled gates; the dense checks of every rule are in the C++ tests."""

import math
import re

import numpy as np
import pytest
import qiskit
import qiskit.qasm2
from qiskit.quantum_info import Operator

import ZentrixLib as zl


def operator_of(circuit):
    read = qiskit.qasm2.loads(circuit.qasm(), custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)
    return Operator(read)


# The same source in both libraries: (method, angles, qubits) in order.
SOURCE = [
    ("h", (), (0,)), ("rz", (0.3,), (1,)), ("crz", (-0.8,), (0, 2)), ("p", (1.1,), (2,)),
    ("rx", (0.5,), (0,)), ("ry", (-0.4,), (1,)), ("x", (), (2,)), ("mcx", (), ([0, 1], 2)),
]
SEVERAL_CONTROL_KINDS = {"rz", "p", "rx", "ry", "x", "mcx"}


def build(kinds, phase):
    ours = zl.QuantumCircuit(3, 0, global_phase=phase)
    reference = qiskit.QuantumCircuit(3, global_phase=phase)
    for name, angles, qubits in SOURCE:
        if name not in kinds:
            continue
        getattr(ours, name)(*angles, *qubits)
        if name == "mcx":
            reference.mcx(*qubits)
        else:
            getattr(reference, name)(*angles, *qubits)
    return ours, reference


@pytest.mark.parametrize("controls, ctrl_state", [(1, ""), (1, "1"), (2, "10"), (3, "")])
@pytest.mark.parametrize("phase", [0.0, 0.6])
def test_control_is_the_controlled_source(capfd, controls, ctrl_state, phase):
    kinds = {name for name, _, _ in SOURCE} if controls == 1 else SEVERAL_CONTROL_KINDS
    ours, reference = build(kinds, phase)
    result = ours.control(controls, ctrl_state=ctrl_state)
    assert result.num_qubits == 3 + controls and result.global_phase == 0.0
    assert capfd.readouterr().out.endswith(" ".join(reversed(ctrl_state)) + (" " if ctrl_state else ""))
    # A '1' here makes its control fire on 0: Qiskit's state is the complement.
    qiskit_state = "".join("0" if c == "1" else "1" for c in ctrl_state) or "1" * controls
    expected = qiskit.QuantumCircuit(3 + controls)
    expected.append(reference.to_gate().control(controls, ctrl_state=qiskit_state, annotated=False),
                    range(3 + controls))
    assert np.allclose(operator_of(result).data, Operator(expected).data, atol=1e-9)


def test_control_layout_and_echo(capfd):
    source = zl.QuantumCircuit(1, 2, name="src", global_phase=0.5)
    source.h(0)
    result = source.control()
    assert (result.num_qubits, result.num_clbits, result.global_phase) == (2, 2, 0.0)
    assert result.name.startswith("circuit_")
    assert source.control(label="named", annotated=True).name == "named"
    assert capfd.readouterr().out == ""
    bare = zl.QuantumCircuit(1, 0)
    bare.x(0)
    wide = bare.control(2, "w", "10")
    out = capfd.readouterr().out
    assert out.endswith("0 1 0 1 ") and "equivalent number of classical bits" in out
    assert wide.num_clbits == 3


@pytest.mark.parametrize("make, args, error, message", [
    (lambda c: c.h(0), (0, "", "x"), RuntimeError, "Atleast one control qubit is expected."),
    (lambda c: c.h(0), (2, "", "1"), RuntimeError,
     "Number of control qubits should match the length of control state string"),
    (lambda c: c.h(0), (2, "", "1a"), RuntimeError, "Control state string has illegal characters."),
    (lambda c: c.tdg(0), (1,), RuntimeError, "Gate tdg is not supported at this time for this operation"),
    (lambda c: c.h(0), (2,), RuntimeError, "Gate h is not supported at this time for this operation"),
    (lambda c: c.ccz(0, 1, 2), (1,), RuntimeError, "Gate ccz is not supported at this time for this operation"),
])
def test_control_refusals(make, args, error, message):
    source = zl.QuantumCircuit(3, 0)
    make(source)
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        source.control(*args)


def test_control_too_wide_is_a_value_error():
    with pytest.raises(ValueError, match="^Invalid number of qubits passed.$"):
        zl.QuantumCircuit(999, 1).control(2)


def test_inverse_undoes_the_circuit():
    ours = zl.QuantumCircuit(3, 1, name="src", global_phase=0.25)
    ours.u(0.1, 0.2, 0.3, 0)
    ours.cu(0.4, -0.5, 0.6, 0.7, 1, 2)
    ours.iswap(0, 2)
    ours.rzx(0.9, 2, 1)
    ours.csx(0, 1)
    ours.ccx(0, 1, 2)  # a block: cannot be inverted
    with pytest.raises(RuntimeError, match="^This circuit cannot be inverted$"):
        ours.inverse()
    ours = zl.QuantumCircuit(3, 1, name="src", global_phase=0.25)
    for name, angles, qubits in SOURCE[:-1]:
        getattr(ours, name)(*angles, *qubits)
    ours.cu(0.4, -0.5, 0.6, 0.7, 1, 2)
    ours.rzz(0.9, 2, 1)
    inverse = ours.inverse(annotated=True)
    assert (inverse.name, inverse.global_phase) == ("src", -0.25)
    product = operator_of(inverse).data @ operator_of(ours).data
    assert np.allclose(product, np.eye(8), atol=1e-9)
    with pytest.raises(RuntimeError, match="^Operation not supported for parameterized circuits"):
        symbolic = zl.QuantumCircuit(1, 0)
        symbolic.rx(zl.Parameter("t"), 0)
        symbolic.inverse()
