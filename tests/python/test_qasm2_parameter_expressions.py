"""Gate parameters of the QASM 2 importer, in calls and in the bodies of
user gates, against Qiskit: its own OpenQASM 2 reader where it reads the
expression, and Python's math module where only this importer does."""
import math

import numpy as np
import pytest
import qiskit
import qiskit.qasm2
from qiskit.quantum_info import Statevector

import ZentrixLib as zl

HEADER = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[3];\nry(0.3) q[0];\nry(0.9) q[2];\n'


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


def state_of(backend, circuit):
    job = backend.run(circuit, shots=1, precision="double", performance="HIGHESTACCURACY")
    return np.asarray(job.result().get_statevector())


BODIES = {
    "formal parameters in arithmetic and functions": (
        "gate g(a, b) x, y { rz(a/2 - -b) x; u3(sin(a)*2, cos(b)/3, sqrt(2)*exp(-a)) y; cx x, y;"
        " ry(ln(4) - tan(b) + a*b) x; }\n"
        "g(1.2, pi/5) q[1], q[0];\n"),
    "a nested gate takes its parameters from the outer call": (
        "gate g(a, b) x, y { rz(a - b) x; cx x, y; ry(a*b) y; }\n"
        "gate two(th) x, y { g(th*pi/4, -(th+1)) y, x; rx(-th*-th) x; }\n"
        "two(0.7) q[0], q[2];\ntwo(-1.5) q[2], q[1];\n"),
    "signs, parentheses and precedence in a top-level call": (
        "u3(-2*3 + 8/4/2, (1+2)*-0.25, - -pi/7) q[1];\ncu1(1-2-3) q[1], q[2];\n"),
}


@pytest.mark.parametrize("body", BODIES.values(), ids=BODIES.keys())
def test_parameter_expressions_give_qiskits_state(backend, body):
    text = HEADER + body
    reference = Statevector(qiskit.qasm2.loads(text)).data
    ours = state_of(backend, zl.QuantumCircuit.from_qasm_str(text))
    assert abs(np.vdot(reference, ours)) == pytest.approx(1.0, abs=1e-9)


def test_the_words_only_this_importer_knows_give_the_math_modules_values(backend):
    # "%" is the IEEE remainder (5 % 3 is -1); cbrt and the arc functions in both spellings.
    text = HEADER + ("gate w(a) x { rz(a % 3) x; ry(cbrt(a) + asin(0.5) - arccos(0.25)) x; rx(atan(a) * arctan(2)) x; }\n"
                     "w(5) q[1];\nrz(7 % 4 + acos(0.5) - arcsin(0.2)) q[2];\n")
    reference = qiskit.QuantumCircuit(3)
    reference.ry(0.3, 0)
    reference.ry(0.9, 2)
    reference.rz(math.remainder(5, 3), 1)
    reference.ry(5 ** (1 / 3) + math.asin(0.5) - math.acos(0.25), 1)
    reference.rx(math.atan(5) * math.atan(2), 1)
    reference.rz(math.remainder(7, 4) + math.acos(0.5) - math.asin(0.2), 2)
    ours = state_of(backend, zl.QuantumCircuit.from_qasm_str(text))
    assert abs(np.vdot(Statevector(reference).data, ours)) == pytest.approx(1.0, abs=1e-9)


# Constants and functions only OpenQASM 3 knows stay unknown in an OpenQASM 2
# gate body: the call that expands it fails with E18 where it stands.
@pytest.mark.parametrize("expression", ["tau", "τ", "π", "euler", "e", "log(2)", "floor(1)", "2**3"])
def test_a_gate_body_knows_only_the_words_of_openqasm_2(capsys, expression):
    text = HEADER + f"gate g(a) x {{ rz({expression}) x; }}\ng(1) q[0];\n"
    with pytest.raises(RuntimeError) as refused:
        zl.QuantumCircuit.from_qasm_str(text)
    assert "Error E18: Undefined or invalid parameter. Found in line: 7 at character position: 11" in str(refused.value)
    capsys.readouterr()


def test_a_formal_parameter_named_like_the_constant_does_not_hide_it(backend):
    text = HEADER + "gate g(pi, b) x { rz(pi) x; ry(pi % b) x; }\ng(1, 2.5) q[1];\n"
    reference = qiskit.QuantumCircuit(3)
    reference.ry(0.3, 0)
    reference.ry(0.9, 2)
    reference.rz(math.pi, 1)
    reference.ry(math.remainder(math.pi, 2.5), 1)
    ours = state_of(backend, zl.QuantumCircuit.from_qasm_str(text))
    assert abs(np.vdot(Statevector(reference).data, ours)) == pytest.approx(1.0, abs=1e-9)
