"""OpenQASM 3 classical values as the language defines them: sized integers keep
their width and wrap, int[n] and uint[n] convert by their bits, casts and
operators follow C99, and a loop range is the integers it names. Each expected
value is computed here with Python or numpy, never read from the library."""
import math
import re

import numpy as np
import pytest

import ZentrixLib as zl
from openqasm3_printing import print_writes  # noqa: F401  (autouse fixture)
from openqasm3_printing import printed_by as printed


IMPORT_FAILURE = "Error importing OpenQASM 3 source file."


def printed_by(program, capsys):
    return printed("qubit[3] q;\n" + program + "\n", capsys)


def wrapped(value, n, signed):
    """value reduced modulo 2^n, read as an n-bit two's complement number when signed."""
    value %= 1 << n
    return value - (1 << n) if signed and value >= 1 << (n - 1) else value


def as_int8(values):
    return [int(v) for v in np.array(values, dtype=np.int64).astype(np.uint8).view(np.int8)]


def c_remainder(a, b):
    """C99's %: the sign of the dividend."""
    return int(math.fmod(a, b))


def python_e(x):
    return "%.17e" % x


@pytest.mark.parametrize("program, expected", [
    # Widths are kept: arithmetic and assignment wrap to the declared bits.
    ("uint[8] k = 255; k += 1; print(k);", str(int((np.array([255], dtype=np.uint8) + np.uint8(1))[0]))),
    ("int[8] g = 127; g += 1; print(g);", str(as_int8([127 + 1])[0])),
    ("int[8] m = -128; m -= 1; print(m);", str(as_int8([-128 - 1])[0])),
    ("int[4] s = 7; s *= 3; print(s);", str(wrapped(7 * 3, 4, signed=True))),
    ("uint[4] w = 3; w -= 4; print(w);", str(wrapped(3 - 4, 4, signed=False))),
    # int[n] and uint[n] convert by their bits; bit[n] reads as two's complement.
    ("uint[8] a = 255; int[8] b = a; print(b);", str(np.array([255], dtype=np.uint8).view(np.int8)[0])),
    ("int[8] d = -1; uint[8] e = d; print(e);", str(np.array([-1], dtype=np.int8).view(np.uint8)[0])),
    ('int[3] z = "100"; print(z);', str(wrapped(0b100, 3, signed=True))),
    ('bit[8] bb = "11111111"; int[8] v = bb; print(v);', str(wrapped(0b11111111, 8, signed=True))),
    # Casts convert as C99 does: toward zero, then modulo 2^n.
    ("float[64] f = int(2.7); print(f);", python_e(float(math.trunc(2.7)))),
    ("uint[8] u = uint[8](300); print(u);", str(300 % 256)),
    ("int[8] x = int[8](200); print(x);", str(as_int8([200])[0])),
    # Operators: C's remainder and integer division, bitwise ~, ** above unary minus.
    ("int n = 5 % 3; print(n);", str(c_remainder(5, 3))),
    ("int n = -7 % 3; print(n);", str(c_remainder(-7, 3))),
    ("int n = ~5; print(n);", str(~5)),
    ("int n = -2 ** 2; print(n);", str(-(2 ** 2))),
    ("float[64] f = 3 / 2; print(f);", python_e(float(3 // 2))),
    ("int n = -7 / 2; print(n);", str(math.trunc(-7 / 2))),
    # mod takes the values as they are (the truncated remainder, fmod's), an int
    # beside a uint included; the % operator converts the int to uint as C99 does.
    ("uint v = 10; print(mod(v, -3));", str(c_remainder(10, -3))),
    ("int v = -10; uint w = 3; print(mod(v, w));", str(c_remainder(-10, 3))),
    ("uint v = 10; uint w = 3; print(mod(v, w));", str(c_remainder(10, 3))),
    ("int v = 10; print(mod(v, -3));", str(c_remainder(10, -3))),
    ("uint v = 10; float[64] r = mod(v, -3.5); print(r);", python_e(math.fmod(10, -3.5))),
    ("uint v = 10; uint r = v % -3; print(r);", str(10 % (2 ** 64 - 3))),
    # A loop range is the integers it names, negative bounds included.
    ("for int i in [-3:3] { print(i); }", "".join(str(i) for i in range(-3, 4))),
    ("for int i in [3:-2:-3] { print(i); }", "".join(str(i) for i in range(3, -4, -2))),
], ids=lambda v: v if isinstance(v, str) and ";" in v else None)
def test_values_are_the_languages(program, expected, capsys):
    assert printed_by(program, capsys) == expected


def test_an_angle_holds_its_bits(capsys):
    # angle[4] holds a multiple of 2*pi/16: the nearest to 1 radian.
    step = 2 * math.pi / 16
    assert printed_by("angle[4] a = 1; print(a);", capsys) == "%.17g" % (round(1 / step) * step)


@pytest.mark.parametrize("program, code", [
    ("for int i in [0:0:5] { }", 23),
    # A register slice keeps its bounds check: step 0 selects no valid qubit.
    ("h q[0:0:2];", 112),
])
def test_a_step_of_zero_is_refused_with_its_code(program, code, capsys):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n") as raised:
        zl.OpenQASM().loads('include "stdgates.inc";\nqubit[3] q;\n' + program + "\n")
    assert re.search(r"Error E(\d+): ", str(raised.value)).group(1) == str(code)


def _branching_sum(n):
    acc = 0
    for i in range(n):
        acc = acc + i if i % 3 == 0 else acc - 1
    return acc


# Loop passes read each literal and update each counter many times over; every
# pass must see the values a single statement would.
@pytest.mark.parametrize("program, expected", [
    ("int[64] acc = 0; for int i in [0:299] { if (i % 3 == 0) { acc += i; } else { acc -= 1; } } print(acc);",
     str(_branching_sum(300))),
    # Literals of every base, with separators, read on every pass.
    ("int acc = 0; for int i in [0:4] { acc += 0x1_F + 0b101 + 0o17 + 1_000 * i; } print(acc);",
     str(sum(0x1F + 0b101 + 0o17 + 1000 * i for i in range(5)))),
    # A literal past int's range is a uint; a sum of them wraps.
    ("uint u = 0; for int i in [0:2] { u += 18446744073709551615; } print(u);", str(3 * (2 ** 64 - 1) % 2 ** 64)),
    # A counter narrower than the result is converted on every pass.
    ("int[8] acc = 0; for int i in [0:9] { acc += 100; } print(acc);", str(wrapped(1000, 8, signed=True))),
    ("uint[4] w = 0; for int i in [0:5] { w -= 3; } print(w);", str(wrapped(-18, 4, signed=False))),
    ("float[64] f = 0; for int i in [1:4] { f += 0.25 * i; } print(f);", python_e(sum(0.25 * i for i in range(1, 5)))),
    ("int n = 0; for int i in [0:3] { n = n * 10 + i; } print(n);", "123"),
], ids=lambda v: v if isinstance(v, str) and ";" in v else None)
def test_loop_counters_and_literals_keep_their_values(program, expected, capsys):
    assert printed_by(program, capsys) == expected


@pytest.mark.parametrize("program, code", [
    ("const int c = 1; for int i in [0:1] { c += i; }", 56),
    ("const int c = 1; for int i in [0:1] { c = i; }", 56),
])
def test_a_constant_counter_is_refused_on_the_first_pass(program, code):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n") as raised:
        zl.OpenQASM().loads('include "stdgates.inc";\nqubit[3] q;\n' + program + "\n")
    assert re.search(r"Error E(\d+): ", str(raised.value)).group(1) == str(code)
