"""OpenQASM 3 forms and values as the language defines them: names that gates
and subroutines share, constant widths, arrays without elements, measure as an
operand, bit strings without arithmetic order, integers and float[32] values as
angles, compound assignments on bit registers, trailing commas, array writes in
place. Each expected value is computed here with Python or numpy, never read
from the library."""
import math
import re
import time

import numpy as np
import pytest

import ZentrixLib as zl
from openqasm3_printing import print_writes  # noqa: F401  (autouse fixture)
from openqasm3_printing import printed_by as printed

IMPORT_FAILURE = "Error importing OpenQASM 3 source file."
HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[5] q;\n'


def printed_by(program, capsys):
    return printed(HEADER + program + "\n", capsys)


def code_of(program):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n") as refusal:
        zl.OpenQASM().loads(program)
    return int(re.search(r"Error E(\d+): ", str(refusal.value)).group(1))


def radians(pattern, n):
    return "%.17g" % (pattern * 2 * math.pi / 2 ** n)


def nearest_angle(x, n, full_turn):
    """The pattern of angle[n] nearest to x reduced modulo full_turn."""
    return round(math.fmod(x, full_turn) / full_turn * 2 ** n) % 2 ** n


FLOAT32_TURN = float(np.float32(2 * math.pi))


@pytest.mark.parametrize("program, expected", [
    # A width fixed by constants holds the value in its bits.
    ("const int n = 8; array[int[n], 2] a = {300, 5}; print(a[0]);", str(np.array([300]).astype(np.int8)[0])),
    # An array may have no elements.
    ("array[int, 0] a; print(sizeof(a));", "0"),
    ("array[float[64], 2, 0] a; print(sizeof(a, 1));", "0"),
    # A bit register fills a complex array in storage order (stored bit i at
    # position i) and a float array highest stored bit first.
    ('bit[4] c = "0001"; array[complex[float[64]], 4] zz = c; print(zz[0]); print(zz[3]);',
     "(%.17e,%.17e)(%.17e,%.17e)" % (1.0, 0.0, 0.0, 0.0)),
    ('bit[4] c = "0001"; array[float[64], 4] f = c; print(f[0]); print(f[3]);', "%.17e%.17e" % (0.0, 1.0)),
    # A bit or a bool bounds a loop range as the integer 0 or 1.
    ("bit b = 1; for int i in [0:b] { print(i); }", "01"),
    ("bool tb = true; for int i in [tb:2] { print(i); }", "12"),
    # An integer written out in numbers is the radians it writes.
    ("angle[8] a = 2; print(a);", radians(nearest_angle(2.0, 8, 2 * math.pi), 8)),
    ("angle[8] a = 2 * 3; print(a);", radians(nearest_angle(6.0, 8, 2 * math.pi), 8)),
    ("angle[8] a; a = -1; print(a);", radians(nearest_angle(-1.0 + 2 * math.pi, 8, 2 * math.pi), 8)),
    ("def f(angle[8] a) { print(a); } f(2);", radians(nearest_angle(2.0, 8, 2 * math.pi), 8)),
    # float[32] reduces modulo 2 pi as float[32] holds it, float[64] modulo 2 pi.
    ("float[32] f = 1000000.0; angle[8] a = f; print(a);", radians(nearest_angle(1e6, 8, FLOAT32_TURN), 8)),
    ("float[64] f = 1000000.0; angle[8] a = f; print(a);", radians(nearest_angle(1e6, 8, 2 * math.pi), 8)),
    # Shifts and bitwise op= on a register and on a selection of its bits.
    ('bit[4] r = "0110"; r <<= 1; uint[4] u = r; print(u);', str((0b0110 << 1) & 0xF)),
    ('bit[4] r = "0110"; r >>= 1; uint[4] u = r; print(u);', str(0b0110 >> 1)),
    ('bit[4] r = "0110"; r <<= "0001"; uint[4] u = r; print(u);', str((0b0110 << 1) & 0xF)),
    ('bit[4] r = "0110"; r[0:1] ^= "11"; uint[4] u = r; print(u);', str(0b0110 ^ 0b0011)),
    ('bit[4] r = "0110"; r[2:] |= "11"; uint[4] u = r; print(u);', str(0b0110 | 0b1100)),
    # Several bits of a register take an integer's bits, the further ones dropped.
    ("bit[4] r; r[0:1] = 7; uint[4] u = r; print(u);", str(7 & 0b11)),
    ("bit[4] r; r[{0, 2}] = 2; uint[4] u = r; print(u);", str(((2 >> 0) & 1) << 0 | ((2 >> 1) & 1) << 2)),
    # Trailing commas where the grammar allows them.
    ("int k = 3; switch (k) { case 1, 3, { print(k); } default { } }", "3"),
    ("array[int[8], 4, 3,] b; print(sizeof(b, 1));", "3"),
    # An array's float elements take any width, single precision below 64.
    ("array[float[48], 2] fa = {0.1, 0.2}; print(fa[1]);", "%.17e" % np.float32(0.2)),
    # An array declared in a block outlives it; a later pass declares it again.
    ("{ array[int, 2] ba = {1, 2}; } print(ba[1]);", "2"),
    ("for int i in [0:2] { array[int, 2] la = {i, 2 * i}; } print(la[1]);", str(2 * 2)),
    # An angle is scaled by an unsigned integer as a uint of its width is.
    ("angle[8] a = pi / 4; uint k = 3; a *= k; print(a);", radians((32 * 3) % 2 ** 8, 8)),
    ("angle[8] a = pi / 4; uint k = 2; a /= k; print(a);", radians(32 // 2, 8)),
    # Bit-string arithmetic keeps its integer view.
    ('bit[4] r = "0110"; bit[4] rs = "0001"; bit[4] d = r - rs; uint[4] u = d; print(u);', str(0b0110 - 0b0001)),
], ids=lambda v: v if isinstance(v, str) and ";" in v else None)
def test_values_are_the_languages(program, expected, capsys):
    assert printed_by(program, capsys) == expected


@pytest.mark.parametrize("program, code", [
    # A gate and a subroutine share one space of names, in either order.
    (HEADER + "gate gg a { x a; }\ndef gg() { h q[0]; }\n", 2),
    (HEADER + "def gg() { h q[0]; }\ngate gg a { x a; }\n", 2),
    # stdgates.inc defines its gates: no definition of one after it, no include after one.
    (HEADER + "gate h a { x a; }\nh q[0];\n", 1),
    ("OPENQASM 3.0;\nqubit q;\ngate h a { x a; }\ninclude \"stdgates.inc\";\n", 2),
    # The integer value of a name or call is neither radians nor a fraction of a turn.
    (HEADER + "int iv = 6;\nangle a = iv;\n", 42),
    (HEADER + "int iv = 6;\nangle a;\na = iv;\n", 42),
    (HEADER + "uint uv = 6;\ndef f(angle[8] a) { }\nf(uv);\n", 42),
    (HEADER + 'angle[8] a = popcount("101");\n', 42),
    # A declared width is a constant expression.
    (HEADER + "int n = 2;\narray[int[n], 2] a = {300, 5};\n", 12),
    (HEADER + "int n = 8;\nint[n] v = 1;\n", 12),
    # Bit strings have no sign, no power and no order.
    (HEADER + 'bit[4] r = -"0110";\n', 48),
    (HEADER + 'bit[4] r = "0110" ** "1";\n', 48),
    (HEADER + 'bool b = "0110" < "1";\n', 48),
    (HEADER + 'bit[4] r = "0110";\nbit[4] rs = -r;\n', 48),
    (HEADER + 'bit[4] r = "0110";\nbit[4] rs = "0001";\nbool b = r >= rs;\n', 48),
    # Calibration grammars are refused wherever they stand, run or not.
    (HEADER + 'while (true) { defcalgrammar "openpulse"; }\n', 103),
    (HEADER + 'if (false) { defcalgrammar "openpulse"; }\n', 103),
    (HEADER + 'def f() { cal { } }\n', 103),
    # A shift count given as bits has at least the register's bits; a number's bits take no op=.
    (HEADER + 'bit[4] r = "0110";\nr <<= "01";\n', 49),
    (HEADER + 'int[8] n = 0;\nn[0:1] |= "11";\n', 27),
    # An integer written with fewer bits than a register's selection holds.
    (HEADER + "bit[4] r;\nr[0:1] = 1;\n", 49),
    # One element written in place keeps the bounds check.
    (HEADER + "array[int[8], 2] a;\na[2] = 5;\n", 41),
])
def test_refused_with_its_code(program, code):
    assert code_of(program) == code


def test_a_definition_of_a_stdgates_name_without_the_include_is_the_programs_gate():
    circuit = zl.OpenQASM().loads("OPENQASM 3.0;\nqubit q;\ngate h a { U(pi, 0, pi) a; U(pi, 0, pi) a; }\nh q;\n")
    assert circuit.size() == 2


def state_of(program):
    circuit = zl.OpenQASM().loads(HEADER + program + "\n")
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    return np.asarray(backend.run(circuit, shots=1, precision="double").result().get_statevector())


@pytest.mark.parametrize("program, qubits", [
    # q[{1, 3}] picks qubits 1 and 3; [1] then picks qubit 3.
    ("x q[{1, 3}][1];", [3]),
    ("x q[1:4][{0, 2}];", [1, 3]),
    ("qubit[4] r;\nx r[{1, 3}][0];", [5 + 1]),
])
def test_an_index_after_a_set_or_range_picks_from_what_it_picked(program, qubits):
    expected = np.zeros(2 ** (5 + 4 * ("qubit[4]" in program)), dtype=complex)
    expected[sum(1 << k for k in qubits)] = 1
    assert np.allclose(state_of(program), expected, atol=1e-12)


# ---- measure as an operand

MEASURED_OPERANDS = [
    "if (measure q[0] == 1) { x q[1]; }",
    "int r = measure q[0] + 1;\nif (r == 2) { x q[1]; }",
]


@pytest.mark.parametrize("statements", MEASURED_OPERANDS)
def test_measure_as_an_operand_runs_on_a_backend(statements, tmp_path):
    path = tmp_path / "measured.qasm"
    path.write_text('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nx q[0];\n'
                    + statements + "\nc = measure q;\n")
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert backend.run(str(path), shots=4).result().get_counts() == {"11": 4}


@pytest.mark.parametrize("statements", MEASURED_OPERANDS)
def test_measure_as_an_operand_is_read_and_sent_to_a_backend_by_load(statements):
    # Read whole: the load refuses only because the value needs a run (E83).
    assert code_of(HEADER + "bit[2] c;\n" + statements + "\n") == 83


# ---- Array writes in place

@pytest.mark.parametrize("program, expected", [
    ("array[int[32], 3] a; for int i in [0:2] { a[i] = i * 10; } print(a[0]); print(a[2]);", "020"),
    ("array[int[32], 3] a; a[-1] = 7; print(a[2]);", "7"),
    ("array[int[32], 2, 2] a; a[1, 0] = 5; a[1][1] = 6; print(a[1, 0]); print(a[1, 1]);", "56"),
    ("array[int[8], 2] a; a[0] = 300; print(a[0]);", str(np.array([300]).astype(np.int8)[0])),
    # A copy keeps its values when the array it came from is written.
    ("array[int[8], 2] a; array[int[8], 2] b = a; a[0] = 5; print(b[0]); print(a[0]);", "05"),
    ("array[float[64], 2] a = {1.0, 2.0}; def f(readonly array[float[64], 2] x) -> float[64] { return x[0]; }\n"
     "float[64] g = f(a); a[0] = 3.0; print(g); print(a[0]);", "%.17e%.17e" % (1.0, 3.0)),
], ids=lambda v: v if isinstance(v, str) and ";" in v else None)
def test_element_writes_keep_the_values(program, expected, capsys):
    assert printed_by(program, capsys) == expected


def test_filling_an_array_element_by_element_takes_linear_time():
    # Copying the array on every write took minutes at this size; in place it takes milliseconds
    # (of the reading thread's CPU, which neither other processes nor other threads stretch).
    n = 50_000
    program = f"qubit q;\narray[int[32], {n}] a;\nfor int i in [0:{n - 1}] {{ a[i] = i; }}\n"
    start = time.thread_time()
    zl.OpenQASM().loads(program)
    assert time.thread_time() - start < 5.0
