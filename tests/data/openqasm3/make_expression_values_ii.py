#!/usr/bin/env python3
"""Writes expression_values_ii.txt: OpenQASM 3 expressions for the complex
(double and single precision) and bit-string evaluators and for the built-in
functions of the float64 and unsigned evaluators, with the values they must
give, computed here with cmath, numpy.complex64 and exact Python integers
(never with the library).

Each line: evaluator | expression | expected.
  f64   float.hex() of the value
  u64   decimal integer
  c128  real,imag as float.hex() texts, then an optional tolerance
  c64   the same, the parts being single-precision values
  bits  "b" followed by the elements, most significant first
A failure is "!" code "@" the text of the token the reader stands on when the
evaluation fails (";" when a refused operator read its whole right operand).

The expressions run over these variables (tests/cpp/qasm/openqasm_evaluators_ii_test.cpp):
  w  complex[float[64]] 1 + 2i      k  complex[float[32]] 0.5 - 1.25i
  f  float[32] 0.1                  fl float[64] 6.9       neg float[64] -1
  n  int[8] 5                       c  bit[4], elements 0..3 = 1, 0, 1, 1
  a  uint[16] array of shape 2 x 3  q  qubit register of 5 qubits
  big bit[2^24]                     wide int[2^25] 0
"""
import cmath
import math
import pathlib

import numpy as np

M = 1 << 64
TOL = 1e-13  # library rounding of the complex functions
TOL32 = 2e-6  # single-precision rounding

Z = complex(1, 2)
H = complex(0.5, -1.25)
F = float(np.float32(0.1))
C_BITS = [1, 0, 1, 1]  # element 0 first


def pattern(x):
    """The 64-bit pattern of a double, as the bitwise operators convert it."""
    if math.isnan(x) or x < -(2.0**63):
        return 1 << 63
    if x >= 2.0**64:
        return 0
    if x < 2.0**63:
        return int(x) % M
    return int(x)


def bits_to_double(value, width=64):
    """Sum of the bits in double precision, most significant first."""
    d = 0.0
    for i in reversed(range(width)):
        d = 2.0 * d + float((value >> i) & 1)
    return d


def rotl(x, n):
    n %= 64
    return ((x << n) | (x >> (64 - n))) % M if n else x


def rotr(x, n):
    return rotl(x, (64 - n % 64) % 64)


def bits_of(value, width=None):
    """Elements most significant first, as the expected text."""
    if width is None:
        width = max(1, value.bit_length())
    return "b" + "".join(str((value >> i) & 1) for i in reversed(range(width)))


def rot_bits(text, n, left):
    """text most significant first; rotation modulo the width."""
    w = len(text)
    if w == 0:
        return "b"
    n %= w
    elements = list(reversed(text))  # element 0 first
    out = [elements[(j - n) % w] if left else elements[(j + n) % w] for j in range(w)]
    return "b" + "".join(reversed(out))


def fail(code, at=";"):
    return "!" + str(code) + "@" + at


F64 = [
    ("sin(pi / 2)", math.sin(math.pi / 2)), ("cos(0)", 1.0), ("tan(1)", math.tan(1)),
    ("ln(1)", 0.0), ("log(1)", 0.0), ("log(euler)", math.log(math.e)), ("exp(1)", math.exp(1)),
    ("sqrt(2)", math.sqrt(2)), ("sqrt(-1)", math.nan), ("cbrt(27)", math.cbrt(27)),
    ("asin(1)", math.asin(1)), ("arcsin(0.5)", math.asin(0.5)), ("acos(0)", math.acos(0)),
    ("arccos(1)", 0.0), ("atan(1)", math.atan(1)), ("arctan(-1)", math.atan(-1)),
    ("floor(-2.5)", -3.0), ("ceiling(-2.5)", -2.0), ("2 * sin(0) + 1", 1.0),
    ("mod(7, 3)", math.fmod(7, 3)), ("mod(5, 3)", math.fmod(5, 3)), ("5 % 3", math.remainder(5, 3)),
    ("mod(-5, 3)", math.fmod(-5, 3)), ("mod(5, 0)", math.nan),
    ("popcount(\"10110\")", 3.0), ("popcount(\"\")", 0.0),
    ("rotl(1, 1)", bits_to_double(rotl(1, 1))), ("rotr(1, 1)", bits_to_double(rotr(1, 1))),
    ("rotl(2 ** 63, 1)", 1.0), ("rotl(-1, 5)", bits_to_double(rotl(pattern(-1.0), 5))),
    ("rotr(3, 1)", bits_to_double(rotr(3, 1))), ("rotl(-1.5, 0)", bits_to_double(pattern(-1.5))),
    ("rotl(6, 64)", 6.0),
    # Amounts beyond 64 and negative amounts wrap modulo 64.
    ("rotl(1, 65)", bits_to_double(rotl(1, 65))), ("rotr(1, -1)", bits_to_double(rotr(1, pattern(-1.0)))),
    ("real(3 + 4im)", 3.0), ("imag(3 + 4im)", 4.0), ("real(w)", Z.real), ("imag(k)", H.imag),
]
F64_FAILURES = [
    ("sin(1, 2)", fail(7, ",")), ("mod(1 2)", fail(43, "2")), ("sin 1", fail(4, "1")),
    ("mod 1", fail(4, "1")), ("sqrt(nothing)", fail(18, "nothing")), ("mod(nothing, 1)", fail(18, "nothing")),
    ("rotl(1, 2", fail(7)), ("popcount(2 ** 2)", fail(18, ")")), ("real 1", fail(4, "1")),
]

U64 = [
    ("sin(1)", 0), ("cos(0)", 1), ("sqrt(17)", 4), ("exp(1)", 2), ("ln(1)", 0), ("log(100)", 4),
    ("cbrt(30)", 3), ("atan(9)", 1), ("floor(7)", 7), ("ceiling(7)", 7),
    ("floor(-1)", M - 1), ("ceiling(-3)", M - 3),
    ("mod(7, 3)", 1), ("mod(-7, 3)", pattern(math.fmod(-7, 3))), ("mod(7.5, 2)", 1),
    ("popcount(\"10110\")", 3), ("rotl(1, 1)", 2), ("rotr(1, 1)", 1 << 63), ("rotl(2 ** 63, 1)", 1),
    ("rotl(5, 0)", 5), ("rotl(5, 64)", 5), ("rotl(1, 65)", rotl(1, 65)), ("rotr(1, -1)", rotr(1, M - 1)),
    ("rotr(-2.5, 1)", rotr(pattern(-2.5), 1)),
    ("int(7)", 7), ("uint[8](300)", 300), ("complex[float[64]](5)", 5), ("bool(9)", 9),
    ("sizeof(q)", 5), ("sizeof(a)", 2), ("sizeof(a, 1)", 3), ("sizeof(a[0], 0)", 3),
    ("real(3.9 + 4im)", 3), ("imag(3 + 4.5im)", 4), ("real(-1)", M - 1),
    ("1 << popcount(\"11\")", 4),
]
U64_FAILURES = [
    ("sizeof(a, 2)", fail(41, ")")), ("rotr(1 1)", fail(43, "1")), ("rotl 1", fail(4, "1")),
    ("int 7", fail(4, "7")), ("complex[int](5)", fail(46, "int")), ("sin(1", fail(7)),
    ("sizeof(nothing)", fail(65, "nothing")), ("mod(1, nothing)", fail(18, "nothing")),
]


def c(value, tol=0.0):
    value = complex(value)
    text = value.real.hex() + "," + value.imag.hex()
    return text + ("," + repr(tol) if tol else "")


C128 = [
    ("1 + 2im", c(1 + 2j)), ("2im", c(2j)), ("2 im", c(2j)), ("3 * 2im", c(3 * 2j)),
    ("w im", c(complex(0, Z.real))), ("(1 + 2im) im", c(1j)), ("w", c(Z)), ("w * w", c(Z * Z)),
    ("w / (3 - 4im)", c(Z / (3 - 4j), TOL)), ("w - 1im + 0.5", c(Z - 1j + 0.5)),
    ("k", c(complex(np.complex64(H)))), ("f", c(F)), ("c", c(13)), ("n + fl", c(5 + 6.9)),
    ("sizeof(q)", c(5)), ("pi + tau + euler", c(math.pi + math.tau + math.e)),
    ("(1 + 1im) == (1 + 1im)", c(1)), ("1 == 1 + 1e-13", c(1)), ("1 == 1 + 1e-11", c(0)),
    ("1e-16 == 0", c(1)), ("1 != 1im", c(1)), ("1 == 1 == 1", c(1)), ("true && 0im", c(0)),
    ("0 || 2im", c(1)), ("!0", c(1)), ("!(0 + 1im)", c(0)), ("- - 2", c(2)), ("+ + 3im", c(3j)),
    ("-2 ** 2", c(complex(-2, -0.0) ** 2, TOL)), ("2 ** 3 ** 2", c(2 ** 9, TOL)),
    ("1im ** 2", c(-1, TOL)), ("2 ** 0.5", c(math.sqrt(2), TOL)),
    ("ceiling(1.2 + 2.5im)", c(2 + 3j)), ("floor(-1.5 + 2.5im)", c(-2 + 2j)),
    # The prefix "-" negates the zero imaginary part too.
    ("sqrt(-1)", c(cmath.sqrt(complex(-1, -0.0)))), ("ln(-1)", c(cmath.log(complex(-1, -0.0)), TOL)),
    ("sqrt(0 - 1)", c(cmath.sqrt(complex(-1, 0.0)))), ("log(0 - 1)", c(cmath.log(complex(-1, 0.0)), TOL)),
    ("sin(1 + 1im)", c(cmath.sin(1 + 1j), TOL)), ("cos(0.5 - 2im)", c(cmath.cos(0.5 - 2j), TOL)),
    ("tan(1im)", c(cmath.tan(1j), TOL)), ("exp(1 + pi * 1im)", c(cmath.exp(complex(1, math.pi)), TOL)),
    ("asin(2)", c(cmath.asin(2), TOL)), ("arccos(2)", c(cmath.acos(2), TOL)),
    ("atan(1 + 1im)", c(cmath.atan(1 + 1j), TOL)), ("log(2im)", c(cmath.log(2j), TOL)),
    ("sqrt(w)", c(cmath.sqrt(Z), TOL)), ("exp(w)", c(cmath.exp(Z), TOL)),
    ("int(2.7 + 1im)", c(2.7 + 1j)), ("complex[float[64]](1im)", c(1j)), ("bit[3](w)", c(Z)),
    ("real(3 + 4im)", c(3)), ("imag(3 + 4im)", c(4)), ("real(w) + imag(w) * 1im", c(Z)),
    ("1 + (2\n + 3im)", c(3 + 3j)),
    # IEC 60559 complex product and quotient with infinities.
    ("1 / 0", "inf,nan"), ("(1 + 1im) / 0", "inf,inf"), ("1 / (1e+308 * 10)", "0x0.0p+0,0x0.0p+0"),
    ("1e+308 * 10 * 1im", "nan,inf"),
]
C_FAILURES = [
    ("1 % 2", fail(48)), ("1 < 2", fail(48)), ("1 >= 2", fail(48)), ("1 << 2", fail(48)),
    ("1 >> 1 + 1", fail(48)), ("1 ++ 2", fail(48, "2")), ("~1", fail(48, "~")), ("1 | 2", fail(48)),
    ("1 ^ 2", fail(48)), ("1 & 2", fail(48)), ("1 && 1 & 2", fail(48)), ("cbrt(8)", fail(48, "(")),
    ("cbrt 8", fail(4, "8")), ("mod(3, 2)", fail(48, "mod")), ("popcount(\"1\")", fail(48, "popcount")),
    ("rotl(1, 1)", fail(48, "rotl")), ("complex[int](2)", fail(46, "int")), ("(1 + 2", fail(7)),
    ("sin 1", fail(4, "1")), ("nothing", fail(18, "nothing")), ("w[1]", fail(41, "]")), ("1 % 2 ** 3", fail(48)),
]


def c32(value, tol=0.0):
    v = np.complex64(value)
    return c(complex(float(v.real), float(v.imag)), tol)


def f32(x):
    return float(np.float32(x))


C64 = [
    ("1 + 2im", c32(1 + 2j)), ("0.1", c32(0.1)), ("0.1im", c32(0.1j)), ("1 == 1 + 1e-6", c32(1)),
    ("1 == 1.001", c32(0)), ("1 != 1.001", c32(1)), ("pi", c32(f32(math.pi))), ("tau", c32(f32(math.tau))),
    ("euler", c32(f32(math.e))),
    # Names are read as complex numbers and rounded.
    ("w", c32(Z)), ("(w)", c32(Z)), ("w + 1", c32(np.complex64(Z) + np.complex64(1))), ("+w", c32(Z)),
    ("-w", c32(-Z)), ("!w", c32(0)), ("real(w)", c32(1)), ("k * 2", c32(np.complex64(H) * np.complex64(2))),
    ("sin(w)", c32(cmath.sin(Z), TOL32)), ("complex(w)", c32(Z)), ("f", c32(F)),
    ("(1 + 2im) * (3 - 1im)", c32(np.complex64(1 + 2j) * np.complex64(3 - 1j))),
    ("(1 + 2im) / (3 - 1im)", c32(np.complex64(1 + 2j) / np.complex64(3 - 1j), TOL32)),
    ("ceiling(1.2 + 2.5im)", c32(2 + 3j)), ("2 ** 0.5", c32(np.complex64(2) ** np.complex64(0.5), TOL32)),
    ("-2 ** 2", c32(4, TOL32)), ("0.1 + 0.2", c32(np.float32(0.1) + np.float32(0.2))),
    ("1 / 0", "inf,nan"),
]
C64_FAILURES = [
    ("1 << 2", fail(48)), ("1 % 2", fail(48)), ("cbrt(8)", fail(48, "8")), ("cbrt 8", fail(4, "8")),
    ("mod(1, 2)", fail(48, "mod")), ("1 < 2", fail(48)), ("~1", fail(48, "~")), ("1 ++ 2", fail(48, "2")),
    ("(1 + 2", fail(7)),
]

LONG = "1" + "0" * 64
BITS = [
    ("\"0011\"", "b0011"), ("\"1_0\"", "b10"), ("\"__\"", "b"), ("11", bits_of(11)), ("0b0011", "b11"),
    ("2.7", "b10"), ("euler", "b10"), ("true", "b1"), ("false", "b0"),
    ("\"000\" || \"0100\"", "b1"), ("\"000\" || \"00\"", "b0"), ("\"10\" && \"1\"", "b1"),
    ("\"" + LONG + "\" || \"0\"", "b0"), ("!\"" + LONG + "\"", "b0"),
    ("\"0101\" | \"0011\"", bits_of(0b0111, 4)), ("\"0101\" ^ \"0011\"", bits_of(0b0110, 4)),
    ("\"0101\" & \"0011\"", bits_of(0b0001, 4)),
    ("\"0101\" == \"101\"", "b0"), ("\"0101\" == \"0101\"", "b1"), ("\"0101\" != \"101\"", "b1"),
    ("\"0110\" << 1", "b1100"), ("\"0110\" >> 1", "b0011"), ("\"0110\" << 4", "b0000"),
    ("\"0110\" >> 100", "b0000"), ("\"0110\" << 1 + 1", "b1000"), ("\"0001\" + \"0001\"", bits_of(2)),
    ("\"0\" - \"1\"", bits_of(M - 1)), ("\"01\" ++ \"10\"", "b1001"), ("\"1\" ++ \"\"", "b1"),
    ("\"110\" * \"11\"", bits_of(0b110 * 0b11)), ("\"111\" % \"10\"", bits_of(0b111 % 0b10)),
    ("\"111\" / \"10\"", bits_of(0b111 // 0b10)), ("\"1\" + \"1\" * \"11\"", bits_of(1 + 3)),
    ("~\"0110\"", "b1001"), ("~~\"0110\"", "b0110"), ("!\"000\"", "b1"), ("!\"010\"", "b0"), ("!\"\"", "b1"),
    ("+\"1\"", "b1"), ("(\"01\" ++ \"1\") | \"000\"", "b101"),
    ("c", "b" + "".join(str(b) for b in reversed(C_BITS))), ("c[{3, 0}]", "b" + str(C_BITS[0]) + str(C_BITS[3])),
    ("c[1]", "b" + str(C_BITS[1])), ("n", bits_of(5, 8)), ("fl", bits_of(6)), ("neg", bits_of(M - 1)),
    ("w", bits_of(1)), ("f", "b0"), ("int[8](n)", bits_of(5, 8)), ("complex[float](c)", "b1101"),
    ("popcount(\"10110\")", bits_of(3)), ("popcount(\"\")", "b0"), ("popcount(\"000\")", "b0"),
    ("rotl(\"0011\", 1)", rot_bits("0011", 1, True)), ("rotr(\"0011\", 1)", rot_bits("0011", 1, False)),
    ("rotl(\"0011\", 0)", "b0011"), ("rotr(\"0011\", 4)", "b0011"), ("rotl(\"0011\", 2.9)", rot_bits("0011", 2, True)),
    # Amounts beyond the width, and negative ones, wrap modulo the width.
    ("rotl(\"0011\", 5)", rot_bits("0011", 5, True)), ("rotl(\"0011\", 65)", rot_bits("0011", 65, True)),
    ("rotr(\"0011\", -1)", rot_bits("0011", M - 1, False)),
    ("rotl(\"\", 3)", "b"),
]
BITS_FAILURES = [
    ("\"0101\" | \"11\"", fail(50)), ("\"0101\" ^ \"1\"", fail(50)), ("\"10\" < \"1\"", fail(48)),
    ("\"" + LONG + "\" + \"1\"", fail(48)), ("\"1\" * \"" + LONG + "\"", fail(48)), ("\"11\" ** \"1\"", fail(48)),
    ("-\"1\"", fail(48, "1")),
    # Division and remainder by zero fail instead of ending the process.
    ("\"1\" / \"0\"", fail(20)), ("\"1\" % \"00\"", fail(20)),
    ("pi", fail(42)), ("tau", fail(42)), ("\"0012\"", fail(42)), ("nothing", fail(42)),
    ("sqrt(1)", fail(48, "(")), ("sqrt 1", fail(4, "1")), ("mod(1, 2)", fail(48, "mod")),
    ("real(1)", fail(48)), ("sizeof(q)", fail(48)), ("rotl(\"0011\" 1)", fail(43, "1")),
    ("rotl(\"0011\", 1", fail(7)), ("popcount \"1\"", fail(4, "1")), ("(\"1\"", fail(7)),
    ("big ++ \"1\"", fail(23)), ("wide", fail(23)), ("c[9]", fail(41, "]")), ("w[0][0]", fail(52, "[")),
    ("\"1\" << (1 ++ 1)", fail(48, "1")),
]


# Complex program input texts: those Python's complex() reads, with its values,
# and the reader's own forms ("im" suffixes, blanks), then texts that fail (E21).
# An input is a text, read as complex() reads it: "-3im" is complex("-3j"),
# whose real part is +0 (the Python expression -3j negates it to -0).
PYTHON_INPUTS = ["3+4j", "(0.5-1.25j)", "1e-5", "2j", "-3j", "5", "1e-5+2e3j", "-2.5E+2-1j"]
OWN_INPUTS = [("3+4im", 3 + 4j), ("3 + 4im", 3 + 4j), ("1.5-2im", 1.5 - 2j), ("2im", 2j), ("-3im", complex("-3j")),
              ("(3+4j)", 3 + 4j), ("-7", -7)]
BAD_INPUTS = ["x", "", "()", "1+xim", "1e999"]


def main():
    out = pathlib.Path(__file__).with_name("expression_values_ii.txt")
    lines = ["# generated by make_expression_values_ii.py"]
    for text, value in F64:
        lines.append("f64|" + text + "|" + float(value).hex())
    for text, value in U64:
        lines.append("u64|" + text + "|" + str(value % M))
    for text, expected in C128:
        lines.append("c128|" + text.replace("\n", "\\n") + "|" + expected)
    for text, expected in C64:
        lines.append("c64|" + text + "|" + expected)
    for text, expected in BITS:
        lines.append("bits|" + text + "|" + expected)
    for name, rows in (("f64", F64_FAILURES), ("u64", U64_FAILURES), ("c128", C_FAILURES),
                       ("c64", C64_FAILURES), ("bits", BITS_FAILURES)):
        for text, expected in rows:
            lines.append(name + "|" + text + "|" + expected)
    for text in PYTHON_INPUTS:
        lines.append("input|" + text + "|" + c(complex(text)))
    for text, value in OWN_INPUTS:
        lines.append("input|" + text + "|" + c(value))
    for text in BAD_INPUTS:
        lines.append("input|" + text + "|" + fail(21, ""))
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
