#!/usr/bin/env python3
"""Writes expression_values_iii.txt: OpenQASM 3 expressions for the angle
evaluator with the fractions they must give, computed here with Python floats
(the same double-precision steps), exact integers and numpy.float32 (never with
the library).

Each line: evaluator | expression | expected.
  angle  the 64-bit fraction as a decimal integer (size 64 unless ",size" follows)
A failure is "!" code "@" the text of the token the reader stands on when the
evaluation fails (";" when a refused operator read its whole right operand).

The expressions run over these variables (tests/cpp/qasm/openqasm_evaluators_iii_test.cpp):
  i  int[8] 6                     fr float[64] 6.0        f  float[32] 0.1
  c  bit[4], elements 0..3 = 0, 1, 1, 0                   zb bit[2] 0
  ah angle pi (fraction 2^63)     aq angle[8] of fraction 64 (a quarter turn)
  b  bool[2] = false, true        w  complex[float[64]] 1 + 2i
  uv uint[16] 300                a  uint[16] array of shape 2 x 3
  q  qubit register of 5 qubits
and for the bool rows (expected 0 or 1) also:
  cb bit[3] elements 0..2 = 1, 1, 0   ba bool[4] all true   bf bool[4] true but element 2
  nb int[16] 256   nz float[64] -0.0   ci complex[float[64]] 1i   az angle 0
  fa float[64] array [0, 5]
and for the array rows also:
  ca complex[float[64]][3] = 1+2i, 3-4i, -0.5      cc complex[float[64]][3] = 0, 1i, 2
  cf complex[float[32]][2] = 0.5-1.25i, 0.1        m  float[64][2][3] = 1.5 * (0..5)
  mm float[64][1][3] = 7, 8, 9                      ia int[32][3] = 1, -2, 3
  ub uint[64][2] = 2^63, 2^64-1                     fb float[32][2] = 1.0, 0.1
  bd bool[2] = true, false                          an angle[2] = fractions 2^62, 2^64-1
  k3 float[64][2][2][2] = 0..7                      fn float[64][2] = -pi/2, 7
Array rows: the elements separated by ";" (complex as real,imag; scalars as
repr(); angles as fractions), then "#" and the shape numpy gives.
"""
import math
import pathlib

import numpy as np

M = 1 << 64
TAU = 6.283185307179586
TAU32 = np.float32(6.2831855)


def pattern(x):
    """The 64-bit pattern of a double, as the reader converts it."""
    if math.isnan(x) or x < -(2.0**63):
        return 1 << 63
    if x >= 2.0**64:
        return 0
    if x < 2.0**63:
        return int(x) % M
    return int(x)


def angle(x):
    """The fraction of x radians."""
    if math.isinf(x) or math.isnan(x):
        return 1 << 63
    a = math.fmod(x, TAU)
    if a < 0:
        a += TAU
    return pattern(math.ldexp(a, 64) / TAU)


def angle32(x):
    a = np.float32(math.fmod(float(x), TAU))
    if a < 0:
        a = np.float32(a + TAU32)
    scaled = np.float32(np.float32(math.ldexp(float(a), 64)) / TAU32)
    return pattern(float(scaled))


def radians(fraction, size=64, period=TAU):
    r = math.fmod(float(fraction) * period / math.pow(2.0, size), period)
    if r < 0:
        r += period
    return 0.0 if abs(r - period) < 1e-12 else r


def rescaled(fraction, size, g):
    g = math.fmod(g, TAU)
    if g < 0:
        g += TAU
    return pattern(math.pow(2.0, size) * g / TAU)


def pick(fraction, positions):
    """Bit p of the fraction for each listed p, the first listed lowest."""
    return sum(((fraction >> p) & 1) << i for i, p in enumerate(positions))


def truth(value):
    return angle(1.0) if value else 0


def eq(a, b):
    return abs(a - b) <= max(max(abs(a), abs(b)) * 1e-12, 1e-15)


def fail(code, at=";"):
    return "!" + str(code) + "@" + at


PI = angle(math.pi)
R = radians  # short name for the tables
SEVEN = R(angle(7.0))
TWO = R(angle(2.0))
THREE = R(angle(3.0))

ANGLE = [
    # constants, literals, operators on radians
    ("pi", 1 << 63), ("tau", 0), ("euler", angle(math.e)), ("true", angle(1.0)), ("false", 0),
    ("1.0", angle(1.0)), ("-pi", 1 << 63), ("pi + pi", 0), ("-1e-17", angle(-1e-17)),
    ("-1e-13", angle(-1e-13)), ("-1e-13 == 0", truth(eq(R(angle(-1e-13)), 0.0))),
    ("tau == 0", truth(True)), ("0.5 + 0.25", angle(R(angle(0.5)) + R(angle(0.25)))),
    ("1 - 2", angle(R(angle(1.0)) - TWO)), ("2 * 3", angle(TWO * THREE)), ("1 / 4", angle(R(angle(1.0)) / R(angle(4.0)))),
    ("3 % 2", angle(math.remainder(THREE, TWO))), ("7 % 2", angle(math.remainder(SEVEN, TWO))),
    ("2 ** 3", angle(TWO ** THREE)), ("-2 ** 2", angle(R(rescaled(angle(2.0), 64, -TWO)) ** TWO)),
    ("2 ** 1 ** 2", angle(TWO ** R(angle(R(angle(1.0)) ** TWO)))),
    ("1 || 0", truth(True)), ("2 && 3", truth(True)), ("0 && 1", 0), ("0 || 0", 0),
    ("pi > 3", truth(True)), ("3 < pi", truth(True)), ("1 < 2 < 3", truth(R(truth(True)) < THREE)),
    ("2 <= 2", truth(True)), ("2 >= 3", 0), ("1 == 1", truth(True)), ("1 != 1", 0), ("!0", truth(True)),
    ("!pi", 0), ("+ + pi", 1 << 63),
    # shifts: truncated radians as a raw fraction, the count read by the unsigned evaluator
    ("pi << 1", 6), ("pi >> 1", 1), ("0.5 << 3", 0), ("pi << 1 + 2", 3 << 3), ("pi << 64", 3), ("pi << 65", 6),
    # non-finite radians give the half turn
    ("1 / 0", 1 << 63), ("1 % 0", 1 << 63),
    # the primary's sources
    ("i", 6), ("fr", angle(6.0)), ("0 ** -1", angle(0.0 ** R(rescaled(angle(1.0), 64, -R(angle(1.0)))))), ("f", angle32(np.float32(0.1))), ("c", 1), ("zb", 0), ("c[0]", 0), ("c[1]", 1),
    ("c[{0, 3}]", 0), ("c[{0, 1}]", 1), ("i[{1, 2}]", 0b11), ("i[{0, 1}]", 0b10), ("uv", 300),
    ("ah", angle(R(1 << 63))), ("ah[{63}]", pick(angle(R(1 << 63)), [63])), ("ah[{62, 63}]", 0b10), ("aq", angle(R(64, 8))), ("aq[{6}]", pick(angle(R(64, 8)), [6])), ("aq[{7, 0}]", pick(angle(R(64, 8)), [7, 0])),
    ("-aq", rescaled(angle(R(64, 8)), 64, -R(angle(R(64, 8))))), ("!aq", 0), ("b", 1), ("b[0]", 0), ("b[1]", 1), ("w", angle(1.0)),
    ("float(7)", angle(7.0)), ("int[8](7)", angle(7.0)), ("complex[float[64]](1)", angle(1.0)),
    ("sin(pi)", angle(math.sin(math.pi))), ("acos(0)", angle(math.acos(0))), ("ceiling(pi)", angle(4.0)),
    ("sqrt(4)", angle(math.sqrt(4.0))), ("ln(0)", 1 << 63),
    ("mod(7, 2)", angle(1.0)), ("popcount(\"10110\")", 3), ("rotl(1, 1)", 2), ("rotr(1, 1)", 1 << 63),
    ("rotl(1, 64)", 1), ("rotl(1, 0)", 1), ("rotl(1, 65)", 2), ("real(3 + 4im)", angle(3.0)),
    ("imag(3 + 4im)", angle(4.0)), ("sizeof(q)", 5), ("sizeof(a)", 2), ("sizeof(a, 1)", 3),
    ("\"101\"", angle(5.0)), ("(pi)", 1 << 63), ("i + 1", angle(R(6) + R(angle(1.0)))),
]

ANGLE_FAILURES = [
    ("1 & 2", fail(48)), ("1 | 2", fail(48)), ("1 ^ 2", fail(48)), ("1 && 2 & 3", fail(48)),
    ("~1", fail(48, "~")), ("1 ++ 2", fail(48, "2")), ("1 & nothing", fail(18, "nothing")),
    ("sizeof(a, 2)", fail(41, ")")), ("nothing", fail(18, "nothing")), ("sin 1", fail(4, "1")),
    ("mod(1 2)", fail(43, "2")), ("(1", fail(7)), ("complex[int](5)", fail(46, "int")),
    ("c[{4}]", fail(41, ";")), ("i[{8}]", fail(41, ";")), ("aq[{8}]", fail(41, ";")), ("aq[{62}]", fail(41)),
    ("sizeof(nothing)", fail(65, "nothing")),
]


BOOL = [
    ("true || false", True), ("false && true", False), ("true == false", False), ("true != false", True),
    ("!true", False), ("~true", False), ("+!false", True), ("true | false ^ true", True),
    ("false & true == false", False), ("true << 5", True), ("true << 70", True), ("true >> 0", True),
    ("true >> 64", True), ("true >> 1", False), ("true >> 63", False), ("false << 3", False),
    ("0", False), ("0.0", False), ("2", True), ("0.5", True), ("pi", True), ("tau", True), ("euler", True),
    ("cb", False), ("cb[0]", True), ("cb[{0, 1}]", True), ("cb[2]", False),
    ("ba", True), ("bf", False), ("bf[1]", True), ("bf[2]", False), ("nb", True), ("nz", False), ("ci", True),
    ("az", False), ("fa", False), ("fa[1]", True), ("i", True), ("i[{1, 2}]", True), ("i[{0}]", False),
    ("ah[{63}]", True), ("ah[{0}]", False), ("(true)", True), ("true && (false || true)", True),
    ("true == false == false", True), ("(1 ^ 1)", False),
]
BOOL_FAILURES = [
    ("- -true", fail(48, "-")), ("-1", fail(48, "1")), ("true < false", fail(48)), ("true + false", fail(48, "+")),
    ("true - false", fail(48, "-")), ("true * false", fail(48, "*")), ("true % false", fail(48, "%")),
    ("true ++ false", fail(48, "false")), ("true ** false", fail(48)), ("true < nothing", fail(18, "nothing")),
    ("sin(fa)", fail(48, "(")), ("sin 1", fail(4, "1")), ("bool(fa)", fail(48, "(")),
    ("int[8](fa)", fail(48, "(")), ("mod(1, 2)", fail(48, "mod")), ("popcount(cb)", fail(48, "popcount")),
    ("real(ci)", fail(48)), ("sizeof(fa)", fail(48)), ("nothing", fail(18, "nothing")),
    ("nb[{16}]", fail(23)), ("cb[{3}]", fail(23)), ("pow", fail(0, "pow")), ("(true", fail(7)),
]


CA = np.array([1 + 2j, 3 - 4j, -0.5 + 0j])
CC = np.array([0j, 1j, 2 + 0j])
CX = np.array([np.complex64(0.5 - 1.25j), np.complex64(0.1)])
MAT = (1.5 * np.arange(6.0)).reshape(2, 3)
MM = np.array([[7.0, 8.0, 9.0]])
IA = np.array([1, -2, 3])
UB = [1 << 63, M - 1]
FB = np.array([1.0, 0.1], dtype=np.float32)
K3 = np.arange(8.0).reshape(2, 2, 2)
FN = np.array([-math.pi / 2, 7.0])
CB = [1, 1, 0]  # stored bits 0..2 of cb
C4 = [0, 1, 1, 0]  # stored bits 0..3 of c


def cx(values):
    return ";".join(repr(float(z.real)) + "," + repr(float(z.imag)) for z in np.ravel(values))


def sx(values):
    return ";".join(repr(float(v)) for v in np.ravel(values))


def ax(values):
    return ";".join(str(int(v) % M) for v in values)


def shaped(text, array):
    return text + "#" + ",".join(str(d) for d in np.shape(array))


CARRAY = [
    ("ca", shaped(cx(CA), CA)), ("ca ++ cc", shaped(cx(np.concatenate([CA, CC])), np.concatenate([CA, CC]))),
    ("(ca ++ cc)", shaped(cx(np.concatenate([CA, CC])), np.concatenate([CA, CC]))),
    ("ca[1:2]", shaped(cx(CA[1:3]), CA[1:3])), ("ca[1]", cx(CA[[1]]) + "#"),
    ("ca[0:1]", shaped(cx(CA[0:2]), CA[0:2])), ("-ca", shaped(cx(-CA), CA)), ("+ +ca", shaped(cx(CA), CA)),
    ("cf", shaped(cx(CX.astype(np.complex128)), CX)), ("ia", shaped(cx(IA.astype(complex)), IA)),
    ("ub", shaped(cx(np.array([float(u) for u in UB], dtype=complex)), UB)),
    ("bd", shaped(cx(np.array([1, 0], dtype=complex)), [1, 0])), ("c", shaped(cx(np.array(C4, dtype=complex)), C4)),
    ("c[{3, 1}]", cx(np.array([C4[3], C4[1]], dtype=complex)) + "#"),
    ("an", shaped(cx(np.array([radians(1 << 62), radians(M - 1)], dtype=complex)), [0, 0])),
    ("m", shaped(cx(MAT.astype(complex)), MAT)),
    ("m ++ m", shaped(cx(np.concatenate([MAT, MAT]).astype(complex)), np.concatenate([MAT, MAT]))),
    ("k3 ++ k3", shaped(cx(np.concatenate([K3, K3]).astype(complex)), np.concatenate([K3, K3]))),
]
SARRAY = [
    ("ia ++ ia", shaped(sx(np.concatenate([IA, IA]).astype(float)), np.concatenate([IA, IA]))),
    ("ca", shaped(sx(CA.real), CA)), ("ub", shaped(sx([float(u) for u in UB]), UB)), ("fb", shaped(sx(FB.astype(float)), FB)),
    # A bit register read as a list counts its positions from the highest stored bit.
    ("cb", shaped(sx([float(b) for b in CB[::-1]]), CB)),
    ("cb[{2, 0}]", sx([float(CB[3 - 1 - 2]), float(CB[3 - 1 - 0])]) + "#"),
    ("cb[0]", sx([1.0]) + "#"), ("-m", shaped(sx(-MAT), MAT)), ("m[1]", shaped(sx(MAT[1]), MAT[1])),
    ("m[1] ++ m[0]", shaped(sx(np.concatenate([MAT[1], MAT[0]])), np.concatenate([MAT[1], MAT[0]]))),
    ("fn", shaped(sx(FN), FN)), ("bd", shaped(sx([1.0, 0.0]), [0, 0])),
]
AARRAY = [
    ("fn", shaped(ax([angle(v) for v in FN]), FN)), ("fb", shaped(ax([angle32(v) for v in FB]), FB)),
    ("ia", shaped(ax(IA), IA)), ("ub", shaped(ax(UB), UB)), ("bd", shaped(ax([1, 0]), [0, 0])),
    ("c", shaped(ax(C4), C4)), ("an", shaped(ax([angle(radians(1 << 62)), angle(radians(M - 1))]), [0, 0])),
    ("an ++ an", shaped(ax([1 << 62, 0, 1 << 62, 0]), [0] * 4)),
    ("-an", shaped(ax([rescaled(1 << 62, 64, -radians(1 << 62)), rescaled(0, 64, 0.0)]), [0, 0])),
    ("ca", shaped(ax([angle(z.real) for z in CA]), CA)),
]
ARRAY_FAILURES = [
    ("ca ++ cf", fail(50)), ("ca ++ cc ++ ca", fail(50)), ("m ++ mm", fail(50)), ("ca[0] ++ ca[1]", fail(50)),
    ("ca + cc", fail(48, "+")), ("ca << 1", fail(48)), ("ca < cc", fail(48)), ("ca && cc", fail(48)),
    ("ca & cc", fail(48)), ("ca | cc", fail(48)), ("ca ^ cc", fail(48)), ("ca || cc", fail(48)),
    ("ca == cc", fail(48)), ("ca != cc", fail(48)), ("ca == nothing", fail(18, "nothing")),
    ("ca * cc", fail(48, "*")), ("ca ** cc", fail(48)), ("~ca", fail(48, "~")), ("!ca", fail(48, "ca")),
    ("- -ca", fail(0, "-")), ("-+ca", fail(0, "+")), ("1.5", fail(42)), ("pi", fail(42)), ("true", fail(42)),
    ("sin(ca)", fail(48, "ca")), ("sin ca", fail(4, "ca")), ("int(ca)", fail(48, "ca")),
    ("mod(1, 2)", fail(48, "mod")), ("popcount(c)", fail(48, "popcount")), ("real(ca[0])", fail(48)),
    ("imag(1) ia", fail(48, "ia")), ("sizeof(ca)", fail(48)), ("nothing", fail(18, "nothing")),
    ("i[{1}]", fail(52)), ("ia[0][{1}]", fail(52)), ("ca[0][{1}]", fail(52, "[")), ("ca[3]", fail(41, "]")),
]


def main():
    out = pathlib.Path(__file__).with_name("expression_values_iii.txt")
    lines = ["# generated by make_expression_values_iii.py"]
    for text, value in ANGLE:
        fraction, size = value if isinstance(value, tuple) else (value, 64)
        lines.append("angle|" + text + "|" + str(fraction % M) + ("" if size == 64 else "," + str(size)))
    for text, expected in ANGLE_FAILURES:
        lines.append("angle|" + text + "|" + expected)
    for text, value in BOOL:
        lines.append("bool|" + text + "|" + str(int(value)))
    for text, expected in BOOL_FAILURES:
        lines.append("bool|" + text + "|" + expected)
    for name, rows in (("carr", CARRAY), ("sarr", SARRAY), ("aarr", AARRAY)):
        for text, expected in rows:
            lines.append(name + "|" + text + "|" + expected)
    for name in ("carr", "sarr", "aarr"):
        for text, expected in ARRAY_FAILURES:
            lines.append(name + "|" + text + "|" + expected)
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
