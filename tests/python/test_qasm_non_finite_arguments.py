"""A gate argument that is not finite (NaN or an infinity, however the text computes it) is
refused at its statement with one numbered error, E23, in both dialects, at the place the
readers name for other errors; finite values of any size still give Qiskit's state, and
classical floats keep holding infinities and NaN until one becomes a gate argument."""
import re

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Statevector
from scipy import stats

import ZentrixLib as zx

QASM2 = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\n'
QASM3 = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n'
MARK = "¦"  # stands right after the token the report names; not part of the program
REFUSAL = re.compile(r"Error E(\d+): (.*?) Found in line: (\d+) at character position:? (\d+)")
OUT_OF_RANGE = "The number provided is out of range."

# (form, OpenQASM 2 statements, OpenQASM 3 statements); None where the dialect has no such form.
# OpenQASM 2 reports a fault inside a gate body where the call stands, OpenQASM 3 in the body.
FORMS = [
    ("zero over zero", "rx(0/¦0) q[0];", "rx(0.0/¦0.0) q[0];"),
    ("one over zero", "rx(1/¦0) q[0];", "rx(1.0/¦0) q[0];"),
    ("negative over zero", "rz(-1.0/¦0) q[1];", "rz(-1.0/¦0) q[1];"),
    ("product overflow", "rx(1.0e308*¦10) q[0];", "rx(1.0e308*¦10) q[0];"),
    ("sum overflow", "ry(1.0e308+¦1.0e308) q[0];", "ry(1.0e308+¦1.0e308) q[0];"),
    ("ln(0)", "rx(ln¦(0)) q[0];", "rx(ln¦(0)) q[0];"),
    ("sqrt(-1)", "rx(sqrt¦(-1)) q[0];", "rx(sqrt¦(-1)) q[0];"),
    ("exp(1000)", "rx(exp¦(1000)) q[0];", "rx(exp¦(1000)) q[0];"),
    ("acos(2)", "rx(acos¦(2)) q[0];", "rx(acos¦(2)) q[0];"),
    ("U's second argument", "U(0.5, 0.0/¦0.0, 0) q[0];", "U(0.5, 0.0/¦0.0, 0) q[0];"),
    ("u3's last argument", "u3(0.1, 0.2, ln¦(0)) q[1];", "u3(0.1, 0.2, ln¦(0)) q[1];"),
    ("two-qubit gate", "crx(sqrt¦(-1)) q[0], q[1];", "crx(sqrt¦(-1)) q[0], q[1];"),
    ("over a register", "rx(0/¦0) q;", "rx(0.0/¦0.0) q;"),
    ("under a condition", "creg c[1];\nif (c==0) rx(exp¦(1000)) q[0];",
     "bit[1] c;\nif (c==0) rx(exp¦(1000)) q[0];"),
    ("a user gate's argument", "gate g(t) a { rx(t) a; }\ng(1.0/¦0) q[0];",
     "gate g(t) a { rx(t) a; }\ng(1.0/¦0) q[0];"),
    ("computed in a gate body", "gate g(t) a { rx(t*1.0e308) a; }\ng(10) q[0];¦",
     "gate g(t) a { rx(t*¦1.0e308) a; }\ng(10) q[0];"),
    ("in a nested gate's call", "gate g(t) a { rx(t) a; }\ngate k(t) a { g(t/0) a; }\nk(1) q[0];¦",
     "gate g(t) a { rx(t) a; }\ngate k(t) a { g(t/¦0) a; }\nk(1) q[0];"),
    ("gphase", None, "gphase(1.0/¦0);"),
    ("controlled gphase", None, "ctrl @ gphase(sqrt¦(-1)) q[0];"),
    ("under ctrl", None, "ctrl @ rx(0.0/¦0.0) q[0], q[1];"),
    ("under inv and pow", None, "inv @ pow(2) @ rx(ln¦(0)) q[0];"),
    ("a float holding infinity", None, "float[64] big = 1.0/0;\nrx(big¦) q[0];"),
    ("a float holding NaN", None, "float[64] none = 0.0/0.0;\nbool same = none == none;\nrz(none¦) q[0];"),
    ("float[32] overflow", None, "float[32] f = 1e300;\nrx(f¦) q[0];"),
    ("a complex argument's real part", None, "complex[float[64]] amp = 0.0/0.0 + 1im;\nrx(amp¦) q[0];"),
    ("a matrix entry", None, "unitary(1, 0, 0.0/¦0.0, 1) q[0];"),
    ("a loop variable", None, "for int i in [0:1] { rx(1.0/¦i) q[0]; }"),
    ("a subroutine's value", None, "def f(float[64] a) -> float[64] { return a/0; }\nrx(f¦(1.0)) q[0];"),
]
CASES = [pytest.param(header, statements, id=f"{dialect} {form}")
         for form, *texts in FORMS
         for dialect, header, statements in zip(("qasm2", "qasm3"), (QASM2, QASM3), texts) if statements]


def marked_place(program):
    """(line, position) the mark names: lines from 1, the position one past the marked token's end."""
    for number, line in enumerate(program.split("\n"), start=1):
        if MARK in line:
            return number, line.index(MARK) + 1
    raise AssertionError("no mark")


@pytest.mark.parametrize("header, statements", CASES)
def test_a_gate_argument_that_is_not_finite_is_refused_where_it_stands(header, statements):
    marked = header + statements + "\n"
    with pytest.raises(RuntimeError) as error:
        zx.QuantumCircuit.from_qasm_str(marked.replace(MARK, ""))
    found = REFUSAL.search(str(error.value))
    assert found, str(error.value)
    code, text, line, position = found.groups()
    assert (int(code), text) == (23, OUT_OF_RANGE)
    assert (int(line), int(position)) == marked_place(marked)


def test_classical_floats_still_hold_values_that_are_not_finite():
    # Only a gate argument is refused: declarations, comparisons and a finite value made from them load.
    circuit = zx.QuantumCircuit.from_qasm_str(
        QASM3 + "float[64] big = 1.0/0;\nfloat[64] none = 0.0/0.0;\nbool b = big > 1 && none != none;\n"
        "ry(1.0/big) q[0];\nif (b) x q[1];\n")
    reference = QiskitCircuit(2)
    reference.ry(0.0, 0)  # 1/inf
    reference.x(1)  # inf > 1, and NaN is unequal to itself
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
    state = np.asarray(backend.run(circuit, shots=1).result().get_statevector())
    np.testing.assert_allclose(state, Statevector(reference).data, atol=1e-6)


def test_a_program_run_refuses_a_value_that_becomes_infinite_after_a_measurement(tmp_path):
    program = QASM3 + "bit b;\noutput bit[2] res;\nPREPARE q[0];\nb = measure q[0];\nfloat[64] f = b;\n" \
        "rx(1.0 /¦ f) q[1];\nres[0] = measure q[0];\nres[1] = measure q[1];\n"
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
    refused, ran = tmp_path / "refused.qasm", tmp_path / "ran.qasm"
    refused.write_text(program.replace("PREPARE", "h").replace(MARK, ""))
    ran.write_text(program.replace("PREPARE", "x").replace(MARK, ""))
    # A file's report counts its position as the file reader does; the line is the statement's.
    line = marked_place(program)[0]
    with pytest.raises(RuntimeError, match=rf"Error E23: {re.escape(OUT_OF_RANGE)} (Found )?in line:? {line} "):
        backend.run(str(refused), shots=20)
    # Measured 1 every time, f is 1 and the angle finite: rx(1) on q[1] as Qiskit has it.
    counts = backend.run(str(ran), shots=400).result().get_counts()
    reference = QiskitCircuit(1)
    reference.rx(1.0, 0)
    assert set(counts) <= {"01", "11"}
    assert stats.binomtest(counts.get("11", 0), 400, Statevector(reference).probabilities()[1]).pvalue > 5.7e-7


# Finite values at the edge of the double range; Qiskit gets them from numpy.
FINITE_EDGES = "rx(exp(709)) q[0];\nry(1.0e307*10) q[1];\nrz(-ln(1.0e-300)) q[0];\nu3(acos(1), sqrt(0), 1.0e308) q[1];\n"


def finite_edge_reference():
    circuit = QiskitCircuit(2)
    circuit.rx(np.exp(709.0), 0)
    circuit.ry(np.float64(1.0e307) * 10, 1)
    circuit.rz(-np.log(1.0e-300), 0)
    circuit.u(np.arccos(1.0), np.sqrt(0.0), 1.0e308, 1)
    return Statevector(circuit).data


@pytest.mark.parametrize("header", [QASM2, QASM3], ids=["qasm2", "qasm3"])
def test_finite_values_at_the_edge_of_the_range_give_qiskits_state(header):
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    circuit = zx.QuantumCircuit.from_qasm_str(header + FINITE_EDGES)
    state = np.asarray(backend.run(circuit, shots=1, precision="double").result().get_statevector())
    np.testing.assert_allclose(state, finite_edge_reference(), atol=1e-9)
