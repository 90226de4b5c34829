#!/usr/bin/env python3
"""Writes corpus.txt: OpenQASM 3 programs as other tools write them, each with
what the language says it gives. A valid program carries the statevector that
Qiskit's own OpenQASM 3 importer and simulator compute for a reference text
(the program itself where Qiskit reads it, else an equivalent program that
Qiskit reads); an invalid program carries the numbered error code that refuses it.

The library is never run here. Every program starts with the header and
include below unless its text starts with "OPENQASM".

corpus.txt records, separated by a line "====":
  name: <what the program shows>
  differs: <what today's statement reader gives instead>   (only where it differs)
  expect: state <re> <im> <re> <im> ...   (little-endian amplitudes)
  expect: error <code>
  ----
  <program text>
"""
import math
import pathlib

import numpy as np
from qiskit import qasm3
from qiskit.quantum_info import Statevector

HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n'
SAME = object()

# (name, program, reference): reference is SAME (Qiskit reads the program
# itself) or an equivalent program text Qiskit reads.
VALID = [
    # A definition named like a built-in is the gate the program defines,
    # unless its body computes the built-in's own matrix. The names of
    # stdgates.inc are free only in a program that does not include it.
    ("a definition of h with another body, without stdgates.inc",
     "OPENQASM 3.0;\ngate h a { U(pi, 0, pi) a; }\nqubit q;\nh q;\n",
     "OPENQASM 3.0;\ngate h_defined a { U(pi, 0, pi) a; }\nqubit q;\nh_defined q;\n"),
    ("a definition of ecr with another body", "gate ecr a, b { x a; }\nqubit[2] q;\necr q[0], q[1];\n",
     "gate ecr_defined a, b { x a; }\nqubit[2] q;\necr_defined q[0], q[1];\n"),
    ("a definition of rzz with another body, inside another definition",
     "gate rzz(th) a, b { cx a, b; rz(2 * th) b; cx a, b; }\n"
     "gate layer(th) a, b { h a; rzz(th) a, b; }\nqubit[2] q;\nh q[1];\nlayer(0.4) q[0], q[1];\ninv @ rzz(0.3) q[1], q[0];\n",
     "gate rzz_defined(th) a, b { cx a, b; rz(2 * th) b; cx a, b; }\n"
     "gate layer(th) a, b { h a; rzz_defined(th) a, b; }\nqubit[2] q;\nh q[1];\nlayer(0.4) q[0], q[1];\n"
     "inv @ rzz_defined(0.3) q[1], q[0];\n"),
    ("a definition of rzz that computes rzz",
     "gate rzz(th) a, b { cx a, b; rz(th) b; cx a, b; }\nqubit[2] q;\nh q;\nrzz(0.7) q[0], q[1];\n",
     "qubit[2] q;\nh q;\ncx q[0], q[1];\nrz(0.7) q[1];\ncx q[0], q[1];\n"),
    ("a definition of cx with the qubits exchanged, without stdgates.inc",
     "OPENQASM 3.0;\ngate cx a, b { CX b, a; }\nqubit[2] q;\nU(pi, 0, pi) q[0];\ncx q[0], q[1];\n",
     "OPENQASM 3.0;\nqubit[2] q;\nU(pi, 0, pi) q[0];\n"),
    ("an OpenQASM 2 style program defines rzz with another body",
     "OPENQASM 3.0;\ngate h a { U(pi / 2, 0, pi) a; }\ngate cx a, b { CX a, b; }\n"
     "gate rzz(th) a, b { cx a, b; U(0, 0, th) b; cx a, b; }\nqubit[2] q;\nh q[0];\nh q[1];\nrzz(0.5) q[0], q[1];\n",
     "OPENQASM 3.0;\ngate hh a { U(pi / 2, 0, pi) a; }\ngate cx_defined a, b { ctrl @ U(pi, 0, pi) a, b; }\n"
     "gate rzz_defined(th) a, b { cx_defined a, b; U(0, 0, th) b; cx_defined a, b; }\n"
     "qubit[2] q;\nhh q[0];\nhh q[1];\nrzz_defined(0.5) q[0], q[1];\n"),
    # Gate words as local names: a gate's parameters and qubits.
    ("gate words as a gate's parameter and qubit names",
     "gate g(t, x) a, y { rz(t) a; rx(x * 2) y; cx a, y; }\nqubit[2] q;\nh q[0];\ng(0.3, 0.4) q[0], q[1];\n", SAME),
    ("a definition of rzz whose parameter is t, with another body",
     "gate rzz(t) a, b { cx a, b; rz(3 * t) b; cx a, b; }\nqubit[2] q;\nh q;\nrzz(0.5) q[0], q[1];\n",
     "qubit[2] q;\nh q;\ncx q[0], q[1];\nrz(1.5) q[1];\ncx q[0], q[1];\n"),
    ("qelib1-style definitions with c and t", "gate mycz c, t { h t; cx c, t; h t; }\nqubit[2] q;\nh q;\nmycz q[0], q[1];\n",
     SAME),
    # Modifiers on any gate and in any order.
    ("ctrl and negctrl on a user gate",
     "gate g(th) a, b { h a; rz(th) b; cx a, b; t a; }\nqubit[4] q;\nh q[0];\nry(0.8) q[1];\n"
     "ctrl @ g(0.3) q[0], q[2], q[3];\nnegctrl @ g(0.7) q[1], q[3], q[2];\nctrl(2) @ g(1.1) q[0], q[1], q[2], q[3];\n",
     SAME),
    ("ctrl on built-in gates without a controlled word",
     "qubit[4] q;\nh q[0];\nry(0.8) q[1];\nrx(0.4) q[2];\nctrl @ swap q[0], q[1], q[2];\nctrl(2) @ h q[0], q[1], q[3];\n"
     "negctrl @ cp(0.5) q[3], q[1], q[2];\nctrl @ ccx q[3], q[0], q[1], q[2];\nctrl(2) @ rx(0.9) q[2], q[3], q[0];\n",
     SAME),
    ("ctrl @ inv, inv @ ctrl and inv @ pow",
     "qubit[3] q;\nh q;\nctrl @ inv @ s q[0], q[1];\ninv @ ctrl @ rz(0.2) q[1], q[2];\ninv @ pow(2) @ t q[0];\n"
     "pow(3) @ inv @ sx q[2];\nctrl @ pow(2) @ inv @ t q[2], q[0];\nnegctrl @ inv @ ctrl @ rx(0.6) q[0], q[2], q[1];\n",
     SAME),
    ("modifiers broadcast over registers",
     "qubit[2] a;\nqubit[2] b;\nh a;\nry(0.5) b;\nctrl @ inv @ s a, b;\ninv @ ctrl @ ry(0.3) b, a;\n", SAME),
    # Physical qubits in measure, reset and barrier.
    # Qiskit's importer refuses $n beside a register: its reference is the q[n] form.
    ("measure, reset and barrier on physical qubits",
     "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nx $0;\nc[0] = measure $0;\nreset $0;\nbarrier $0, $1;\n"
     "measure $1 -> c[1];\nh $1;\nc[1] = measure $1;\nreset $1;\nbit b = measure $0;\nx $1;\nry(0.4) $0;\n",
     "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nx q[1];\nry(0.4) q[0];\n"),
    # Statements without operands.
    ("barrier without operands and gphase", "qubit[2] q;\nh q[0];\nbarrier;\ngphase(0.3);\ncx q[0], q[1];\n", SAME),
    ("gphase inside a gate body, controlled and inverted",
     "gate g(th) a { gphase(th); rz(th) a; }\nqubit[2] q;\nh q[0];\nry(0.3) q[1];\nctrl @ g(0.7) q[0], q[1];\n"
     "ctrl @ inv @ g(0.2) q[1], q[0];\n", SAME),
    # Strings in single quotes.
    ("an include in single quotes", "OPENQASM 3.0;\ninclude 'stdgates.inc';\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n", SAME),
    # Ranges with an end left out.
    ("open slices", "qubit[4] q;\nh q[1:];\nx q[:1];\nrz(0.3) q[:];\nry(0.2) q[:2];\ncx q[2:], q[:1];\n", SAME),
    # Float literals.
    ("float literals with an exponent or a leading point",
     "qubit q;\nrx(1e-5 * 1e5) q;\nry(.5) q;\nrz(.1e1) q;\nrx(2E-1 + 2e0) q;\nry(1.e0) q;\n",
     "qubit q;\nrx(1.0) q;\nry(0.5) q;\nrz(1.0) q;\nrx(2.2) q;\nry(1.0) q;\n"),
    ("a switch with constant case values and a default last",
     "qubit[2] q;\nconst int two = 2;\nint v = 2;\nswitch (v) { case 1 { x q[0]; } case two, 3 { x q[1]; } default { h q[0]; } }\n",
     "qubit[2] q;\nx q[1];\n"),
    # Arrays indexed one dimension at a time.
    ("a[i][j] reads and writes one element",
     "array[float[64], 2, 3] a = {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}};\nqubit q;\nrx(a[1][2]) q;\na[0][1] = 1.5;\n"
     "ry(a[0, 1]) q;\nint i = 1;\nrz(a[i][i - 1]) q;\n",
     "qubit q;\nrx(0.6) q;\nry(1.5) q;\nrz(0.4) q;\n"),
    ("the library's own gate words outside stdgates.inc as variable names",
     "qubit[2] q;\nint r = 3;\nfloat[64] u = 0.25;\nrz(r * u) q[0];\nu = 0.5;\nrx(u) q[1];\n"
     "{ float[64] ecr = 0.125; ry(ecr) q[0]; }\ncx q[0], q[1];\n",
     "qubit[2] q;\nrz(0.75) q[0];\nrx(0.5) q[1];\nry(0.125) q[0];\ncx q[0], q[1];\n"),
    ("gate words as subroutine parameter names",
     "def f(int h) -> float[64] { return h / 10.0; }\ndef g(qubit x, float[64] t) { rz(t) x; h x; }\n"
     "qubit[2] q;\nry(0.5) q[1];\ng(q[1], f(3));\nh q[0];\n",
     "qubit[2] q;\nry(0.5) q[1];\nrz(0.3) q[1];\nh q[1];\nh q[0];\n"),
    # Subroutine arguments with an index or a slice.
    ("a slice of an array as a subroutine argument",
     "array[int[32], 4] arr = {1, 2, 3, 4};\ndef f(readonly array[int[32], 2] a) -> float[64] { return a[0] + 10 * a[1]; }\n"
     "qubit q;\nfloat[64] v = f(arr[2:3]);\nrx(v / 100) q;\n",
     f"qubit q;\nrx({(3 + 10 * 4) / 100}) q;\n"),
    ("a row of a two-dimensional array as a subroutine argument",
     "array[int[32], 2, 3] m = {{1, 2, 3}, {4, 5, 6}};\n"
     "def f(readonly array[int[32], 3] a) -> float[64] { return a[0] + 10 * a[2]; }\nqubit q;\nrx(f(m[1]) / 100) q;\n",
     f"qubit q;\nrx({(4 + 10 * 6) / 100}) q;\n"),
    ("a scalar and a slice as subroutine arguments",
     "array[float[64], 4] m = {0.1, 0.2, 0.3, 0.4};\n"
     "def f(float[64] k, readonly array[float[64], 2] a) -> float[64] { return k + a[0] - a[1]; }\nqubit q;\n"
     "ry(f(1, m[2:3])) q;\n",
     f"qubit q;\nry({1 + 0.3 - 0.4!r}) q;\n"),
    ("a mutable slice argument writes back into the array",
     "array[float[64], 4] m = {0.1, 0.2, 0.3, 0.4};\n"
     "def f(mutable array[float[64], 2] a) { a[0] = 1.5; a[1] = 2.5; }\nf(m[1:2]);\nqubit q;\n"
     "rx(m[0]) q;\nry(m[1]) q;\nrz(m[2]) q;\nrx(m[3]) q;\n",
     "qubit q;\nrx(0.1) q;\nry(1.5) q;\nrz(2.5) q;\nrx(0.4) q;\n"),
    # A bit register read as a list of numbers: highest stored bit first.
    ("a bit register read into a float array", 'bit[4] c = "0011";\narray[float[64], 4] f = c;\nqubit q;\n'
     "rx(f[0] + 2 * f[1] + 4 * f[2] + 8 * f[3]) q;\n",
     # c[0] and c[1] are set; the list is c[3], c[2], c[1], c[0].
     f"qubit q;\nrx({0 + 2 * 0 + 4 * 1 + 8 * 1}) q;\n"),
    ("a bit register assigned to a float array", 'bit[3] c = "001";\narray[float[64], 3] f;\nf = c;\nqubit q;\n'
     "rx(f[0] + 2 * f[1] + 4 * f[2]) q;\n",
     f"qubit q;\nrx({4}) q;\n"),
]

# (name, program, code)
INVALID = [
    ("a definition of a built-in name with other counts", "gate rzz a, b { }\nqubit[2] q;\n", 1),
    ("a gate used before its definition", "qubit q;\ng q;\ngate g a { h a; }\n", 24),
    ("a gate defined twice", "gate g a { h a; }\ngate g a { x a; }\nqubit q;\n", 2),
    # stdgates.inc defines its gates: the program cannot define them again.
    ("a definition of h after stdgates.inc", "gate h a { U(pi, 0, pi) a; }\nqubit q;\nh q;\n", 1),
    ("a definition of cx after stdgates.inc", "gate cx a, b { h b; cz a, b; h b; }\nqubit[2] q;\n", 1),
    ("stdgates.inc included after a definition of h",
     "OPENQASM 3.0;\ngate h a { U(pi, 0, pi) a; }\ninclude \"stdgates.inc\";\nqubit q;\n", 2),
    ("a gate and a subroutine of one name", "gate gg a { x a; }\ndef gg() { }\nqubit q;\n", 2),
    ("a subroutine and a gate of one name", "def gg() { }\ngate gg a { x a; }\nqubit q;\n", 2),
    ("the same qubit twice in a subroutine call", "def f(qubit a, qubit b) { cx a, b; }\nqubit[2] q;\nf(q[0], q[0]);\n", 87),
    ("a parameter redeclared as a local", "def f(int a) { int a = 2; }\nqubit q;\nf(1);\n", 2),
    ("a zero-width int", "int[0] z;\nqubit q;\n", 1),
    ("a zero-width uint", "uint[0] z;\nqubit q;\n", 1),
    ("a switch without a case", "qubit q;\nint v = 1;\nswitch (v) { }\n", 62),
    ("a switch with only a default", "qubit q;\nint v = 1;\nswitch (v) { default { x q; } }\n", 62),
    ("a switch on a float", "qubit q;\nfloat[64] v = 1.0;\nswitch (v) { case 1 { x q; } }\n", 42),
    ("a switch on a bool", "qubit q;\nbool v = true;\nswitch (v) { case 1 { x q; } }\n", 42),
    ("a switch on a bit", "qubit q;\nbit v = 1;\nswitch (v) { case 1 { x q; } }\n", 42),
    ("a float case value", "qubit q;\nint v = 1;\nswitch (v) { case 1.5 { x q; } }\n", 42),
    ("a case value that is no constant", "qubit q;\nint v = 1;\nint k = 1;\nswitch (v) { case k { x q; } }\n", 77),
    ("a case after the default", "qubit q;\nint v = 1;\nswitch (v) { default { } case 1 { x q; } }\n", 51),
    ("break outside a loop", "qubit q;\nbreak;\n", 76),
    ("continue outside a loop", "qubit q;\ncontinue;\n", 76),
    ("a qreg of no qubits", "qubit q;\nqreg a[0];\n", 23),
    ("a creg of no bits", "qubit q;\ncreg a[0];\n", 23),
    ("an if with an empty statement", "qubit q;\nif (true);\n", 22),
    ("a constant without a value", "qubit q;\nconst int c;\n", 53),
    ("measure inside a gate body", "gate g a { measure a; }\nqubit q;\n", 22),
    ("reset inside a gate body", "gate g a { reset a; }\nqubit q;\n", 22),
    ("a bit register of a float size", "qubit q;\nbit[3.0] b;\n", 12),
    ("a cast to a float width", "qubit q;\nint n = int[32.5](2);\n", 12),
    ("an int of a float width", "qubit q;\nint[32.5] n;\n", 12),
    ("a stdgates.inc gate name as a global variable", "qubit q;\nint x = 3;\n", 40),
    ("a controlled gate with too few qubits", "qubit[2] q;\nctrl @ swap q[0], q[1];\n", 96),
    # Left out: calibration grammars.
    ("a calibration block", "qubit q;\ncal { }\n", 103),
    ("a calibration definition", "qubit q;\ndefcal x $0 { }\n", 103),
]

# The language's values and refusals where today's statement reader gives
# others: (name, what today's reader gives, program, reference or code).
# Integers hold their declared bits (C99), casts convert, operators and
# ranges are the language's.
VALID_BEYOND_TODAY = [
    ("int[8] and uint[8] wrap on arithmetic", "256 and 128",
     "uint[8] k = 255;\nk += 1;\nint[8] g = 127;\ng += 1;\nqubit q;\nrx(k + 0.5) q;\nry(g / 64.0) q;\n",
     "qubit q;\nrx(0.5) q;\nry(-2.0) q;\n"),
    ("int[n] and uint[n] convert by their bits", "255, E12 and 4",
     'uint[8] a = 255;\nint[8] b = a;\nint[8] d = -1;\nuint[8] e = d;\nint[3] w = "100";\nqubit q;\n'
     "rx(b) q;\nry(e / 100.0) q;\nrz(w) q;\n",
     "qubit q;\nrx(-1.0) q;\nry(2.55) q;\nrz(-4.0) q;\n"),
    ("angle[4] holds a multiple of 2 pi / 16", "the angle 1",
     "angle[4] a = 1;\nqubit q;\nrx(a) q;\n", f"qubit q;\nrx({3 * 2 * math.pi / 16!r}) q;\n"),
    ("casts convert as C99 does", "2.7 and a refusal",
     "float[64] f = int(2.7);\nqubit q;\nrx(f) q;\nry(uint[8](300) / 100.0) q;\n",
     "qubit q;\nrx(2.0) q;\nry(0.44) q;\n"),
    ("remainder, bitwise not, power over unary minus, integer division", "-1, 0, 4 and 1.5",
     "int n = 5 % 3;\nint m = ~5;\nfloat[64] f = 3 / 2;\nqubit q;\nrx(n) q;\nry(m) q;\nrz(-2 ** 2) q;\nrx(f) q;\n",
     "qubit q;\nrx(2.0) q;\nry(-6.0) q;\nrz(-4.0) q;\nrx(1.0) q;\n"),
    ("a loop range below zero names every integer in it", "1, 2 and 3",
     "int n = 0;\nint total = 0;\nfor int i in [-3:3] { n += 1; total += i * i; }\nqubit q;\nrx(n * 0.1) q;\nry(total * 0.01) q;\n",
     "qubit q;\nrx(0.7) q;\nry(0.28) q;\n"),
]

INVALID_BEYOND_TODAY = [
    ("a slice of step 0", "the step taken as 1", "qubit[2] q;\nh q[0:0:2];\n", 112),
    ("a loop range of step 0", "the step taken as 1", "qubit q;\nfor int i in [0:0:5] { x q; }\n", 23),
    # Refused wherever they stand, as where the run reaches them.
    ("break in a branch never taken", "accepted", "qubit q;\nif (false) { break; }\n", 76),
    ("continue in a subroutine never called", "accepted", "qubit q;\ndef f() { continue; }\n", 104),
    ("a switch without a case in a branch never taken", "accepted",
     "qubit q;\nint v = 1;\nif (v == 2) { switch (v) { } }\n", 62),
    ("a case after the default in a branch never taken", "accepted",
     "qubit q;\nint v = 1;\nif (v == 2) { switch (v) { default { } case 1 { x q; } } }\n", 51),
    ("a parameter redeclared in a subroutine never called", "accepted",
     "def f(int a) { int a = 2; }\nqubit q;\n", 2),
    ("a measurement without a bit in a branch never taken", "accepted",
     "qubit q;\nbit c;\nif (c) { measure q; }\n", 64),
    ("a measured declaration inside a gate body", "accepted", "gate g a { bit b = measure a; }\nqubit q;\n", 22),
]


def text_of(program):
    return program if program.startswith("OPENQASM") else HEADER + program


def reference_state(program, reference):
    source = program if reference is SAME else reference
    circuit = qasm3.loads(text_of(source))
    return Statevector(circuit).data


def state_record(head, program, reference):
    state = reference_state(program, reference)
    assert math.isclose(np.linalg.norm(state), 1.0, rel_tol=1e-9), head
    amplitudes = " ".join(f"{float(z.real)!r} {float(z.imag)!r}" for z in state)
    return f"{head}expect: state {amplitudes}\n----\n{text_of(program)}"


def main():
    records = []
    for name, program, reference in VALID:
        records.append(state_record(f"name: {name}\n", program, reference))
    for name, program, code in INVALID:
        records.append(f"name: {name}\nexpect: error {code}\n----\n{text_of(program)}")
    for name, today, program, reference in VALID_BEYOND_TODAY:
        records.append(state_record(f"name: {name}\ndiffers: {today}\n", program, reference))
    for name, today, program, code in INVALID_BEYOND_TODAY:
        records.append(f"name: {name}\ndiffers: {today}\nexpect: error {code}\n----\n{text_of(program)}")
    out = pathlib.Path(__file__).with_name("corpus.txt")
    out.write_text("# generated by make_corpus.py\n====\n" + "====\n".join(records))


if __name__ == "__main__":
    main()
