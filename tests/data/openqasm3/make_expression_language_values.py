#!/usr/bin/env python3
"""Writes expression_language_values.txt: rows of the expression reference
tables (expression_values*.txt) whose expected outcome is the language's, not
the one the per-type evaluators of the earlier reader computed. Computed here
with Python's integers, math and numpy (never with the library).

Each line: table | kind | expression | expected, in the formats of the table
named (see its script); a "#" line gives the reason for the rows below it.
The rows are run as the tables' rows are: "<type of kind> v = <expression>;"
after the table's fixture, so a row of an array kind without a shape declares
a scalar.
"""
import math
import pathlib

import numpy as np

M = 1 << 64
TAU = 2 * math.pi
I = "expression_values.txt"
II = "expression_values_ii.txt"
III = "expression_values_iii.txt"


def fail(code):
    """A refusal; "#" and a shape may follow, for the array kinds' declared shape."""
    return "!" + str(code) + "@"


def int64(x):
    """x as int[64] holds it: two's complement modulo 2^64."""
    x %= M
    return x - M if x >= 1 << 63 else x


def f64(x):
    return float(x).hex()


def c(z):
    z = complex(z)
    return z.real.hex() + "," + z.imag.hex()


def c32(z):
    z = np.complex64(z)
    return c(complex(float(z.real), float(z.imag)))


def angle(x):
    """The nearest angle[64] to x radians modulo float(2 pi), ties to even,
    worked in double precision."""
    turns = math.fmod(x, TAU) / TAU
    if turns < 0:
        turns += 1.0
    return round(math.ldexp(turns, 64)) % M


def angle32(x):
    """The nearest angle[64] to the float[32] value x radians modulo float[32](2 pi),
    the period a float[32] holds (the language's cast from float[n])."""
    period = float(np.float32(TAU))
    turns = math.fmod(x, period) / period
    if turns < 0:
        turns += 1.0
    return round(math.ldexp(turns, 64)) % M


def angles(values):
    return ";".join(str(angle(float(v))) for v in values)


def nan_of(f, x):
    with np.errstate(invalid="ignore", divide="ignore"):
        return float(f(np.float64(x)))


F32_TENTH = float(np.float32(0.1))
LONG = "1" + "0" * 64
C_BITS = 0b0110  # bit[4] c of the third fixture
CB = 0b011  # bit[3] cb

GROUPS = [
    ("Bitwise and shift operators take integers, bit registers and angles, never floats (E48).", [
        (I, "f64", "2.9 | 0", fail(48)), (I, "f64", "-2.5 | 0", fail(48)), (I, "f64", "8 >> 2.9", fail(48)),
        (III, "angle", "pi << 1", fail(48)), (III, "angle", "pi >> 1", fail(48)), (III, "angle", "0.5 << 3", fail(48)),
        (III, "angle", "pi << 1 + 2", fail(48)), (III, "angle", "pi << 64", fail(48)),
        (III, "angle", "pi << 65", fail(48)),
    ]),
    ("Integer literals are int[64] (two's complement, C99): shifts move bits off the end, >> keeps the sign, "
     "** of integers is an integer, a uint wraps modulo 2^64.", [
        (I, "f64", "1 << 64", f64(int64(1 << 64))), (I, "f64", "1 << 63", f64(int64(1 << 63))),
        (I, "f64", "-1 >> 60", f64(-1 >> 60)), (I, "f64", "2 ** -1", f64(int(2 ** -1))),
        (I, "u64", "1 << 64", str((1 << 64) % M)), (I, "u64", "1 << 65", str((1 << 65) % M)),
        (I, "u64", "18446744073709551615 + 1", str((18446744073709551615 + 1) % M)),
        (II, "f64", "5 % 3", f64(math.fmod(5, 3))), (I, "f64", "5 % 3", f64(math.fmod(5, 3))),
        (I, "f64", "-5 % 3", f64(math.fmod(-5, 3))), (I, "f64", "7 % 2", f64(math.fmod(7, 2))),
        (I, "f64", "7 / 2", f64(int(7 / 2))), (I, "f64", "~0", f64(~0)), (I, "f64", "~5", f64(~5)),
        (I, "u64", "7 % 4", str(7 % 4)), (I, "u64", "6 % 4", str(6 % 4)), (I, "u64", "-1 > 0", str(int(-1 > 0))),
        (I, "u64", "-1 >= 18", str(int(-1 >= 18))), (I, "u64", "pi + tau + euler", str(int(math.pi + math.tau + math.e))),
        (III, "bool", "true << 70", str(int(int64(1 << 70) != 0))), (III, "bool", "true >> 64", str(int((1 >> 64) != 0))),
    ]),
    ("Integer division and remainder by zero fail (E20).", [
        (II, "f64", "mod(5, 0)", fail(20)), (I, "f64", "1 / 0", fail(20)), (I, "u64", "5 % 0", fail(20)), (II, "c128", "1 / 0", fail(20)), (II, "c64", "1 / 0", fail(20)),
        (III, "angle", "1 / 0", fail(20)), (III, "angle", "1 % 0", fail(20)), (III, "angle", "0 ** -1", fail(20)),
        (III, "bool", "true % false", fail(20)),
    ]),
    ("A negative value does not initialise a uint (E12), as for a negative constant.", [
        (I, "u64", "2 ** 63", fail(12)), (II, "u64", "floor(-1)", fail(12)), (II, "u64", "ceiling(-3)", fail(12)),
        (II, "u64", "mod(-7, 3)", fail(12)), (II, "u64", "real(-1)", fail(12)),
    ] + [(I, "u64", text, fail(12)) for text in ("-1 >> 63", "-2 / 2", "-2 ** 2", "-!0", "~0", "3 * -1")]),
    ("Casts convert: uint[8] wraps, bool is != 0, int truncates, float[32] rounds.", [
        (II, "u64", "uint[8](300)", str(300 % 256)), (II, "u64", "bool(9)", str(int(bool(9)))),
        (I, "f64", "uint[8](300)", f64(300 % 256)), (I, "f64", "bool(5)", f64(int(bool(5)))),
        (I, "f64", "int(2.7)", f64(int(2.7))), (I, "f64", "float[32](0.1)", f64(np.float32(0.1))),
    ]),
    ("No conversion between complex and the real, integer, bit and angle types, nor from bool or a single bit "
     "to an angle, nor from float or complex to bit[n] (E42).", [
        (I, "f64", "complex[float[64]](2)", fail(42)), (II, "u64", "complex[float[64]](5)", fail(42)),
        (II, "c128", "c", fail(42)), (II, "c128", "int(2.7 + 1im)", fail(42)), (II, "c128", "bit[3](w)", fail(42)),
        (II, "bits", "2.7", fail(42)), (II, "bits", "euler", fail(42)), (II, "bits", "fl", fail(42)),
        (II, "bits", "neg", fail(42)), (II, "bits", "w", fail(42)), (II, "bits", "f", fail(42)),
        (II, "bits", "complex[float](c)", fail(42)), (II, "bits", "sqrt(1)", fail(42)), (II, "bits", "real(1)", fail(42)),
        (III, "angle", "true", fail(42)), (III, "angle", "false", fail(42)), (III, "angle", "w", fail(42)),
        (III, "angle", "complex[float[64]](1)", fail(42)), (III, "angle", "c[0]", fail(42)),
        (III, "angle", "c[1]", fail(42)), (III, "angle", "b[0]", fail(42)), (III, "angle", "b[1]", fail(42)),
        (III, "carr", "c[{3, 1}]", fail(42)), (III, "carr", "an", fail(42) + "#2"), (III, "sarr", "ca", fail(42) + "#3"),
        (III, "sarr", "cb[{2, 0}]", fail(42)), (III, "aarr", "bd", fail(42) + "#2"), (III, "aarr", "c", fail(42) + "#4"),
        (III, "aarr", "ca", fail(42) + "#3"), (III, "bool", "ci", fail(42)),
    ]),
    ("Comparisons and logical operators give bool, which does not initialise an angle (E42).", [
        (III, "angle", text, fail(42)) for text in [
            "-1e-13 == 0", "tau == 0", "1 || 0", "2 && 3", "0 && 1", "0 || 0", "pi > 3", "3 < pi", "1 < 2 < 3",
            "2 <= 2", "2 >= 3", "1 == 1", "1 != 1", "!0", "!pi", "!aq", "1 && 2 & 3"]
    ]),
    ("A bit register or array initialises an angle[64] only with 64 bits (E50); an array does not initialise "
     "a scalar (E50).", [
        (III, "angle", text, fail(50)) for text in [
            "c", "zb", "c[{0, 3}]", "c[{0, 1}]", "i[{1, 2}]", "i[{0, 1}]", "ah[{63}]", "ah[{62, 63}]",
            "aq[{6}]", "aq[{7, 0}]", "b", "\"101\""]
    ] + [(III, kind, text, fail(50)) for kind in ("carr", "sarr", "aarr") for text in ("- -ca", "-+ca")]
      + [(III, "bool", text, fail(50)) for text in ("ba", "bf", "fa", "bool(fa)", "int[8](fa)")]),
    ("A float, or an integer written out in numbers, initialising an angle is read as radians: the nearest "
     "angle modulo 2 pi, a float[32] modulo float[32](2 pi).", [
        (III, "angle", "-1e-13", str(angle(-1e-13))), (III, "angle", "1 / 4", str(angle(float(1 // 4)))),
        (III, "angle", "3 % 2", str(angle(float(3 % 2)))), (III, "angle", "7 % 2", str(angle(float(7 % 2)))),
        (III, "angle", "-2 ** 2", str(angle(float(-(2 ** 2))))),
        (III, "angle", "f", str(angle32(F32_TENTH))), (III, "angle", "sin(pi)", str(angle(math.sin(math.pi)))),
        (III, "angle", "1 & 2", str(angle(float(1 & 2)))),
        (III, "angle", "1 | 2", str(angle(float(1 | 2)))), (III, "angle", "1 ^ 2", str(angle(float(1 ^ 2)))),
        (III, "angle", "~1", str(angle(float(~1)))),
        (III, "aarr", "fb", ";".join(str(angle32(v)) for v in [1.0, F32_TENTH]) + "#2"),
        (III, "aarr", "1.5", str(angle(1.5))), (III, "aarr", "pi", str(angle(math.pi))),
        (III, "aarr", "real(ca[0])", str(angle(1.0))),
    ]),
    ("The integer value of a name, a call or a cast does not initialise an angle: it names neither radians nor "
     "a fraction of a turn (E42).", [
        (III, "angle", text, fail(42)) for text in [
            "i", "i + 1", "uv", "popcount(\"10110\")", "sizeof(a)", "sizeof(a, 1)", "rotl(1, 1)", "rotr(1, 1)",
            "rotl(1, 64)", "rotl(1, 0)", "rotl(1, 65)", "mod(7, 2)", "int[8](7)"]
    ] + [(III, "aarr", "ia", fail(42) + "#3"), (III, "aarr", "ub", fail(42) + "#2")]
      + [(III, "aarr", text, fail(42)) for text in ("mod(1, 2)", "popcount(c)", "sizeof(ca)")]),
    ("-inf has no angle (E23).", [(III, "angle", "ln(0)", fail(23))]),
    ("Comparisons of floats and complex numbers are exact.", [
        (II, "c128", "1 == 1 + 1e-13", c(int(1 == 1 + 1e-13))), (II, "c128", "1e-16 == 0", c(int(1e-16 == 0))),
        (II, "c64", "1 == 1 + 1e-6", c32(int(1 == 1 + 1e-6))),
        (I, "f64", "0.1 + 0.2 == 0.3", f64(int(0.1 + 0.2 == 0.3))), (I, "f64", "1e-16 == 0", f64(int(1e-16 == 0))),
    ]),
    ("Unary minus binds looser than **: -2 ** 2 is -(2 ** 2).", [
        (I, "f64", "-2 ** 2", f64(-(2 ** 2))), (II, "c128", "-2 ** 2", c(-(2 ** 2))), (II, "c64", "-2 ** 2", c32(-(2 ** 2))),
    ]),
    ("Logical operators take bool; a complex number does not convert to bool (E48).", [
        (II, "c128", "true && 0im", fail(48)), (II, "c128", "0 || 2im", fail(48)),
        (II, "c128", "!(0 + 1im)", fail(48)), (II, "c64", "!w", fail(48)),
    ]),
    ("\"im\" is a suffix of a number, not an operator (E9).", [
        (II, "c128", "w im", fail(9)), (II, "c128", "(1 + 2im) im", fail(9)),
    ]),
    ("floor, ceiling, sin, cos, tan, arctan and log take float (or angle): no complex overload (E42).", [
        (II, "c128", text, fail(42)) for text in [
            "ceiling(1.2 + 2.5im)", "floor(-1.5 + 2.5im)", "sin(1 + 1im)", "cos(0.5 - 2im)", "tan(1im)",
            "atan(1 + 1im)", "log(2im)"]
    ] + [(II, "c64", "ceiling(1.2 + 2.5im)", fail(42)), (II, "c64", "sin(w)", fail(42))]),
    ("The float overload comes first: a real function of a real argument outside its domain is NaN.", [
        (II, "c128", "sqrt(-1)", c(complex(nan_of(np.sqrt, -1.0), 0.0))),
        (II, "c128", "ln(-1)", c(complex(nan_of(np.log, -1.0), 0.0))),
        (II, "c128", "sqrt(0 - 1)", c(complex(nan_of(np.sqrt, 0 - 1.0), 0.0))),
        (II, "c128", "log(0 - 1)", c(complex(nan_of(np.log, 0 - 1.0), 0.0))),
        (II, "c128", "asin(2)", c(complex(nan_of(np.arcsin, 2.0), 0.0))),
        (II, "c128", "arccos(2)", c(complex(nan_of(np.arccos, 2.0), 0.0))),
    ]),
    ("Integer and bool expressions are valid whatever the declared type; their value converts to it.", [
        (II, "c128", "1 % 2", c(1 % 2)), (II, "c128", "1 < 2", c(int(1 < 2))), (II, "c128", "1 >= 2", c(int(1 >= 2))),
        (II, "c128", "1 << 2", c(1 << 2)), (II, "c128", "1 >> 1 + 1", c(1 >> 2)), (II, "c128", "~1", c(~1)),
        (II, "c128", "1 | 2", c(1 | 2)), (II, "c128", "1 ^ 2", c(1 ^ 2)), (II, "c128", "1 & 2", c(1 & 2)),
        (II, "c128", "1 && 1 & 2", c(int(bool(1) and bool(1 & 2)))), (II, "c128", "cbrt(8)", c(math.cbrt(8))),
        (II, "c128", "mod(3, 2)", c(3 % 2)), (II, "c128", "popcount(\"1\")", c(1)),
        (II, "c128", "rotl(1, 1)", c(2)), (II, "c128", "1 % 2 ** 3", c(1 % 2 ** 3)),
        (II, "c64", "1 << 2", c32(1 << 2)), (II, "c64", "1 % 2", c32(1 % 2)), (II, "c64", "cbrt(8)", c32(math.cbrt(8))),
        (II, "c64", "mod(1, 2)", c32(1 % 2)), (II, "c64", "1 < 2", c32(int(1 < 2))), (II, "c64", "~1", c32(~1)),
        (II, "bits", "mod(1, 2)", "b" + format(1 % 2, "06b")),
        (II, "bits", "\"" + LONG + "\" || \"0\"", "b" + str(int(int(LONG, 2) != 0 or False))),
        (III, "bool", "cb", str(int(CB != 0))), (III, "bool", "- -true", str(int(-(-1) != 0))),
        (III, "bool", "-1", str(int(-1 != 0))), (III, "bool", "true < false", str(int(1 < 0))),
        (III, "bool", "true + false", str(int(1 + 0 != 0))), (III, "bool", "true - false", str(int(1 - 0 != 0))),
        (III, "bool", "true * false", str(int(1 * 0 != 0))), (III, "bool", "true ** false", str(int(1 ** 0 != 0))),
        (III, "bool", "mod(1, 2)", str(int(1 % 2 != 0))), (III, "bool", "popcount(cb)", str(int(bin(CB).count("1") != 0))),
        (III, "bool", "real(ci)", str(int(0.0 != 0))), (III, "bool", "sizeof(fa)", str(int(2 != 0))),
        (III, "carr", "1.5", c(1.5)), (III, "carr", "pi", c(math.pi)), (III, "carr", "true", c(1)),
        (III, "carr", "mod(1, 2)", c(1 % 2)), (III, "carr", "popcount(c)", c(bin(C_BITS).count("1"))),
        (III, "carr", "real(ca[0])", c(1.0)), (III, "carr", "sizeof(ca)", c(3)),
        (III, "sarr", "1.5", repr(1.5)), (III, "sarr", "pi", repr(math.pi)), (III, "sarr", "true", repr(1.0)),
        (III, "sarr", "mod(1, 2)", repr(float(1 % 2))), (III, "sarr", "popcount(c)", repr(float(bin(C_BITS).count("1")))),
        (III, "sarr", "real(ca[0])", repr(1.0)), (III, "sarr", "sizeof(ca)", repr(3.0)),
    ]),
    ("A float is not implicitly an int, so rotl and rotr refuse it (E42).", [
        (II, "f64", "rotl(-1.5, 0)", fail(42)), (II, "u64", "rotr(-2.5, 1)", fail(42)),
        (II, "bits", "rotl(\"0011\", 2.9)", fail(42)),
    ]),
    ("A bit-string literal holds at least one bit: \"\" and \"__\" are not values (E42).", [
        (II, "f64", "popcount(\"\")", fail(42)), (II, "bits", "\"__\"", fail(42)), (II, "bits", "\"1\" ++ \"\"", fail(42)),
        (II, "bits", "!\"\"", fail(42)), (II, "bits", "popcount(\"\")", fail(42)), (II, "bits", "rotl(\"\", 3)", fail(42)),
    ]),
    ("A qubit register has no classical value: sizeof refuses it (E77).", [
        (II, "u64", "sizeof(q)", fail(77)), (II, "c128", "sizeof(q)", fail(77)), (II, "bits", "sizeof(q)", fail(77)),
        (III, "angle", "sizeof(q)", fail(77)),
    ]),
    ("Bit registers take part in arithmetic and equality as unsigned integers, as in the tables' + - * / % rows.", [
        (II, "bits", "\"0101\" == \"101\"", "b" + str(int(0b0101 == 0b101))),
        (II, "bits", "\"0101\" != \"101\"", "b" + str(int(0b0101 != 0b101))),
    ]),
    ("Two bit strings have no order and no power, and a bit string has no sign (E48).", [
        (II, "bits", "\"10\" < \"1\"", fail(48)), (II, "bits", "\"11\" ** \"1\"", fail(48)),
        (II, "bits", "-\"1\"", fail(48)),
    ]),
    ("An undefined name is E18 whatever the declared type.", [(II, "bits", "nothing", fail(18))]),
    ("A bit index past the width is E41, as for the other types.", [
        (III, "bool", "nb[{16}]", fail(41)), (III, "bool", "cb[{3}]", fail(41)),
    ]),
    ("Two operands side by side are a syntax error: a \";\" is expected (E9).", [
        (III, kind, "imag(1) ia", fail(9)) for kind in ("carr", "sarr", "aarr")
    ]),
    ("pow is a gate modifier, not a function (E22).", [(III, "bool", "pow", fail(22))]),
]


def main():
    out = pathlib.Path(__file__).with_name("expression_language_values.txt")
    lines = ["# generated by make_expression_language_values.py"]
    for reason, rows in GROUPS:
        lines.append("# " + reason)
        for table, kind, text, expected in rows:
            lines.append("|".join((table, kind, text, expected)))
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
