"""OpenQASM 3 classical values as the language defines them: sized integers keep
their width and wrap, int[n] and uint[n] convert by their bits, casts and
operators follow C99, and a loop range is the integers it names. Each expected
value is computed here with Python or numpy, never read from the library."""
import functools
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


def refusal_code(program):
    """The number of the error that refuses program, after stdgates.inc and three qubits."""
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n") as raised:
        zl.OpenQASM().loads('include "stdgates.inc";\nqubit[3] q;\n' + program + "\n")
    return int(re.search(r"Error E(\d+): ", str(raised.value)).group(1))


def wrapped(value, n, signed):
    """value reduced modulo 2^n, read as an n-bit two's complement number when signed."""
    value %= 1 << n
    return value - (1 << n) if signed and value >= 1 << (n - 1) else value


def c_quotient(a, b):
    """C99's /: truncated toward zero."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def i64(value):
    return wrapped(value, 64, signed=True)


def u64(value):
    return wrapped(value, 64, signed=False)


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


def c_printed(x):
    """x as print shows a float: C's %.17e, which also shows the sign of a NaN."""
    if np.isnan(x):
        return ("-" if np.signbit(x) else "") + "nan"
    return python_e(float(x))


# 1/0 divides two integers, which the language refuses (test_openqasm3_refusals.py); a float
# operand makes it a float division, whose result is IEEE's: numpy's on the same machine.
@pytest.mark.parametrize("program, reference", [
    ("float f = 1.0/0; print(f);", lambda: np.float64(1.0) / np.float64(0)),
    ("float f = -1.0/0.0; print(f);", lambda: np.float64(-1.0) / np.float64(0.0)),
    ("float f = 1.0/(-0.0); print(f);", lambda: np.float64(1.0) / np.float64(-0.0)),
    ("float f = -0.0/1.0; print(f);", lambda: np.float64(-0.0) / np.float64(1.0)),
    ("float g = 0.0/0.0; print(g);", lambda: np.float64(0.0) / np.float64(0.0)),
    ("float g = -(0.0/0.0); print(g);", lambda: -(np.float64(0.0) / np.float64(0.0))),
    ("float f = 1.0/0; float g = f - f; print(g);", lambda: np.float64(np.inf) - np.float64(np.inf)),
    ("float f = 1.0/0; float g = 2.0/f; print(g);", lambda: np.float64(2.0) / np.float64(np.inf)),
    ("float g = 0.0/0.0; bool b = g == g; print(b);", lambda: bool(np.float64(np.nan) == np.float64(np.nan))),
    ("float g = 0.0/0.0; bool b = g != g; print(b);", lambda: bool(np.float64(np.nan) != np.float64(np.nan))),
    ("float g = 0.0/0.0; bool b = g < 1.0; print(b);", lambda: bool(np.float64(np.nan) < 1.0)),
    ("float f = 1.0/0; bool b = f > 1e308; print(b);", lambda: bool(np.float64(np.inf) > 1e308)),
], ids=lambda v: v if isinstance(v, str) else None)
def test_float_division_by_zero_keeps_ieee_results(program, reference, capsys):
    with np.errstate(divide="ignore", invalid="ignore"):
        value = reference()
    expected = str(value) if isinstance(value, bool) else c_printed(value)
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
    assert refusal_code(program) == code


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
    # A loop variable takes each integer of the range in its own type, whatever the body wrote into it.
    ("int acc = 0; for int[4] i in [5:10] { acc = acc * 100 + i; i += 3; } print(acc);",
     str(functools.reduce(lambda acc, n: acc * 100 + wrapped(n, 4, signed=True), range(5, 11), 0))),
    ("uint acc = 0; for uint[8] u in [-2:2] { acc = acc * 1000 + u; u = 0; } print(acc);",
     str(functools.reduce(lambda acc, n: acc * 1000 + wrapped(n, 8, signed=False), range(-2, 3), 0))),
    ("int acc = 0; for uint u in [-1:1] { acc += 1; if (u > 5) { acc += 10; } } print(acc);",
     str(sum(1 + (10 if u64(n) > 5 else 0) for n in range(-1, 2)))),
], ids=lambda v: v if isinstance(v, str) and ";" in v else None)
def test_loop_counters_and_literals_keep_their_values(program, expected, capsys):
    assert printed_by(program, capsys) == expected


def _mixed_branches():
    acc, x = 0, 12345
    for i in range(60):
        if i % 4 == 0:
            acc = i64(acc + i * i - 7)
        elif i % 4 == 1:
            acc = i64(acc - (i << 2))
        elif i % 4 == 2:
            acc = i64(acc ^ (i >> 1) ^ (acc << 13))
        else:
            acc = c_quotient(acc, 3)
        x = i64(x * 6364136223846793005 + 1442695040888963407)
    return f"{acc} {x}"


def _signed_division_and_shifts():
    n, q, r, s, k = -1000003, 0, 0, 0, 1
    while k < 70:
        q = i64(q + c_quotient(n, k))
        r = i64(r + n - k * c_quotient(n, k))
        # >> of a negative int fills with ones; a count of 64 or more leaves the sign alone.
        s = i64(s + (n >> min(k, 63)) + i64(1 << k if k < 64 else 0))
        k += 1
    return f"{q} {r} {s}"


def _unsigned_counters():
    u, c, w = u64(-1), 0, 7
    while u > u64(-9):
        u = u64(u - 1)
        w = u64(w * u) >> 3  # the product wraps before the shift
        c += 1
    # A uint beside an int is the int converted to unsigned, as C99 does.
    return f"{u} {c} {w} {u64(u - c)}"


def _mixed_kinds():
    i, u, n, m = -3, 5, 0, 0
    while i < 3:
        if u64(i) < u:  # an int beside a uint is compared as unsigned
            n += 1
        m = u64(m + i)
        u = u64(u - i)
        i += 1
    return f"{n} {m} {u}"


# Loops of int and uint at the machine width (int and int[64] alike): the
# conditions and assignments compute as C99 does on 64 bits, signed division
# truncated, shifts past the width emptied, uint wrapping, mixed kinds converted.
@pytest.mark.parametrize("program, expected", [
    ("int acc = 0; int[64] x = 12345; for int i in [0:59] { if (i % 4 == 0) { acc += i * i - 7; } "
     "else if (i % 4 == 1) { acc -= i << 2; } else if (i % 4 == 2) { acc = acc ^ (i >> 1) ^ (acc << 13); } "
     "else { acc /= 3; } x = x * 6364136223846793005 + 1442695040888963407; } print(acc, \" \", x);",
     _mixed_branches()),
    ("int n = -1000003; int[64] quo = 0; int r = 0; int s = 0; int k = 1; "
     "while (k < 70) { quo += n / k; r = r + n % k; s = s + (n >> k) + (1 << k); k += 1; } print(quo, \" \", r, \" \", s);",
     _signed_division_and_shifts()),
    ("uint u = 0; uint limit = 0; int c = 0; uint[64] w = 7; u -= 1; limit -= 9; "
     "while (u > limit) { u -= 1; w = (w * u) >> 3; c += 1; } uint d = u - c; print(u, \" \", c, \" \", w, \" \", d);",
     _unsigned_counters()),
    ("int i = -3; uint u = 5; int n = 0; uint m = 0; "
     "while (i < 3) { if (i < u) { n += 1; } m = m + i; u -= i; i += 1; } print(n, \" \", m, \" \", u);",
     _mixed_kinds()),
], ids=["branches", "signed division and shifts", "unsigned counters", "int beside uint"])
def test_machine_width_integers_compute_as_c99(program, expected, capsys):
    assert printed_by(program, capsys) == expected


# A fault met on a later pass is refused as on the first: dividing by zero (E20),
# a negative shift count (E12).
@pytest.mark.parametrize("program, code", [
    ("int k = 3; int v = 0; for int i in [0:5] { k -= 1; v += 6 / k; }", 20),
    ("int k = 3; int v = 12; while (k > -3) { k -= 1; v /= k; }", 20),
    ("int k = 3; int v = 1; while (v != 0) { k -= 1; v = v << k; }", 12),
    ("int k = 2; int v = 1; while (k > -2) { k -= 1; v <<= k; }", 12),
])
def test_a_fault_on_a_later_pass_is_refused_with_its_code(program, code):
    assert refusal_code(program) == code


@pytest.mark.parametrize("program, code", [
    ("const int c = 1; for int i in [0:1] { c += i; }", 56),
    ("const int c = 1; for int i in [0:1] { c = i; }", 56),
])
def test_a_constant_counter_is_refused_on_the_first_pass(program, code):
    assert refusal_code(program) == code
