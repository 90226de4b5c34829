"""OpenQASM 3 programs through OpenQASM.load / loads and the OpenQASM 3 fallback
of QuantumCircuit.from_qasm_str / from_qasm_file: headers, includes, registers,
classical declarations, print, program inputs and the error reports."""
import math
import os
import re
import subprocess
import sys

import numpy as np
import pytest

import ZentrixLib as zl

IMPORT_FAILURE = "Error importing OpenQASM 3 source file."


@pytest.fixture
def loud(tmp_path):
    """The process-wide quiet setting off (OpenQASM.load without "quiet" switches it off)."""
    path = tmp_path / "quiet_off.qasm"
    path.write_text("qubit q;\n")
    zl.OpenQASM().load(str(path))


def register_lines(circuit):
    """The register definitions of the circuit's OpenQASM 3 text, in order."""
    return [line for line in circuit.qasm3().splitlines() if re.match(r"^(output )?(qubit|bit)\b", line)]


def printed_by(program, capsys, **kwargs):
    zl.OpenQASM().loads(program, **kwargs)
    return capsys.readouterr().out


def error_code_of(program, capsys, **kwargs):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads(program, **kwargs)
    out = capsys.readouterr().out
    found = re.search(r"Error E(\d+): ", out)
    assert found, out
    return int(found.group(1))


# ---- Header, registers and warnings.

@pytest.mark.parametrize("header", ["OPENQASM 3;\n", "OPENQASM 3.0;\n", "OPENQASM 3.1;\n", "OPENQASM 3.7;\n", ""])
def test_accepted_headers(header, capsys):
    circuit = zl.OpenQASM().loads(header + 'include "stdgates.inc";\nqubit[2] q;\n', strict=True)
    assert circuit.num_qubits == 2
    assert capsys.readouterr().out == ""


def test_a_version_2_header_is_refused(capsys):
    assert error_code_of("OPENQASM 2.0;\nqubit q;\n", capsys) == 32


def test_registers_have_the_declared_names_sizes_and_order():
    circuit = zl.OpenQASM().loads(
        "qubit[2] q;\nbit[3] c;\nqreg qr[1];\ncreg d[2];\nqubit e;\noutput bit[2] o;\ninput bit[1] ib;\n",
        inputs=[{"param": "ib", "values": [1]}])
    assert register_lines(circuit) == [
        "qubit[2] q;", "qubit[1] qr;", "qubit[1] e;", "bit[3] c;", "bit[2] d;", "output bit[2] o;", "bit[1] ib;"]
    assert (circuit.num_qubits, circuit.num_clbits) == (4, 8)


def test_a_program_without_qubits_gets_the_reserved_register(capsys):
    circuit = zl.OpenQASM().loads('include "stdgates.inc";\nbit[2] c;\n')
    assert capsys.readouterr().out == (
        "Warning W29: Quantum register expected. Found in line: 1 in the file: .\n"
        "Warning W30: At least one qubit expected. Found in line: 1 in the file: .\n")
    # "$RESERVED" is no name the OpenQASM writers accept, so the register is seen through its size.
    assert (circuit.num_qubits, circuit.num_clbits) == (32, 2)
    zl.OpenQASM().loads("qubit[0] q;\n")
    assert capsys.readouterr().out == "Warning W30: At least one qubit expected. Found in line: 1 in the file: .\n"


def test_warnings_are_shown_once_when_prints_are_shown_too(loud, capsys):
    zl.OpenQASM().loads("bit[2] c;\n")
    zl.OpenQASM().loads("qubit q;\ndelay[10ns] q;\n")
    assert capsys.readouterr().out == (
        "Warning W29: Quantum register expected. Found in line: 1 in the file: .\n"
        "Warning W30: At least one qubit expected. Found in line: 1 in the file: .\n"
        "Warning W85: Delay instruction is not supported. Found in line: 1 in the file: .\n")


def test_strict_without_the_standard_include_warns(capsys):
    assert zl.OpenQASM().loads("qubit q;\n", strict=True).num_qubits == 1
    assert capsys.readouterr().out == (
        "Warning W17: The default include file is expected. Found in line: 1 in the file: .\n")
    # Any name holding stdgates.inc counts and reads nothing.
    zl.OpenQASM().loads('include "/no/such/folder/stdgates.inc";\nqubit q;\n', strict=True)
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize(
    "text, message",
    [
        ("qubit[600] q;\nqubit[401] qr;", "Invalid number of qubits passed."),
        ("qubit[4294967297] q;", "Invalid number of qubits passed."),
        ("qubit q;\nbit[1001] c;", "Invalid number of classical bits passed."),
        ("qubit q;\ncreg c[600];\nbit[401] d;", "Invalid number of classical bits passed."),
    ],
)
def test_register_totals_above_a_thousand_are_a_value_error(text, message, capsys):
    with pytest.raises(ValueError, match=f"^{message}$"):
        zl.OpenQASM().loads(text)
    with pytest.raises(ValueError, match=f"^{message}$"):
        zl.QuantumCircuit.from_qasm_str("OPENQASM 3;\n" + text)


def test_zero_sized_and_bounded_bit_registers(capsys):
    circuit = zl.OpenQASM().loads("qubit q;\nbit[0] zb;\nbit[2] c;\n")
    assert circuit.num_clbits == 2
    assert error_code_of("qubit q;\nbit[16777217] c;\n", capsys) == 23
    assert error_code_of("qubit q;\nbit[-1] c;\n", capsys) == 12
    assert error_code_of("qubit[-1] q;\n", capsys) == 12


@pytest.mark.parametrize(
    "use, code",
    [
        ("print(zb);", 23), ('print("zb");', 23), ("zb[0] = 1;", 23),
        ("measure q -> zb;", 58), ("bit[0] zb;", 2), ("{ bit[0] inner; print(inner); }", 23),
    ],
)
def test_a_register_without_bits_is_kept_and_has_no_bit_to_use(use, code, capsys):
    circuit = zl.OpenQASM().loads("qubit q;\nbit[0] zb;\nbit[2] c;\nmeasure q -> c[1];\n")
    assert register_lines(circuit) == ["qubit[1] q;", "bit[0] zb;", "bit[2] c;"]
    assert error_code_of("qubit q;\nbit[0] zb;\n" + use + "\n", capsys) == code


@pytest.mark.parametrize("declaration", ["qubit r;", "qubit[2] rv;", "bit iswap;", "output bit[2] u0;", "creg rxx[2];"])
def test_a_register_may_take_a_library_gate_word_no_gate_of_that_name_applies(declaration):
    # A gate word is reserved only where a gate of that name is in scope and
    # applied, as the language's scope rules read.
    circuit = zl.OpenQASM().loads("qubit q;\n" + declaration + "\nh q;\n")
    assert isinstance(circuit, zl.QuantumCircuit)


def test_an_output_register_is_written_as_output_bit():
    circuit = zl.QuantumCircuit.from_qasm_str('OPENQASM 3;\ninclude "stdgates.inc";\nqubit[2] q;\noutput bit[2] ro;\n')
    assert "output bit[2] ro;" in circuit.qasm3().splitlines()


# ---- Error reports.

def test_report_a_for_a_failed_prescan_of_text(capsys):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads("qubit q;\nbit[2 c;\n")
    assert capsys.readouterr().out == (
        "Error E11: Right square bracket expected. Found in line: 2 at character position 8 in the code.\n\n"
        "bit[2 c;\n     ^\n")


def test_report_b_for_a_failed_statement_of_text(capsys):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads("qubit q;\nfloat[16] z;\n")
    assert capsys.readouterr().out == (
        "Error E45: Only float[32] or float[64] supported. Found in line: 2 at character position 9 in the code.\n\n"
        "float[16] z;\n      ^\n")


def test_report_d_for_a_failed_prescan_of_a_file(capsys, tmp_path):
    path = tmp_path / "d.qasm"
    path.write_text("OPENQASM 3;\nqubit[2] q;\nbit[2 c;\n")
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().load(str(path))
    assert capsys.readouterr().out == (
        f"Error E11: Right square bracket expected. Found in line 3 at character position 8 in the file {path}\n\n"
        "bit[2 c;\n     ^\n")


def test_report_e_for_a_failed_statement_of_a_file(capsys, tmp_path):
    path = tmp_path / "e.qasm"
    path.write_text("OPENQASM 3;\nqubit[2] q;\nfloat[16] zz;\n")
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().load(str(path))
    # The position is the column less the length of the token the error names ("]").
    assert capsys.readouterr().out == (
        f"Error E45: Only float[32] or float[64] supported. in line: 3 at character position: 8 in the file {path}\n\n"
        "float[16] zz;\n      ^\n")


def test_a_missing_file_is_reported_without_a_source_line(capsys, tmp_path):
    missing = str(tmp_path / "missing.qasm")
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().load(missing)
    assert capsys.readouterr().out == f"Error: Unable to open the file {missing}\n\n"


def test_no_failure_is_reported_as_error_e0(capsys):
    assert error_code_of("", capsys) == 6
    assert error_code_of("// only a comment\n\n", capsys) == 6
    assert error_code_of("qubit q;\nint n = ;\n", capsys) == 22


# ---- Includes.

def test_the_include_search_order(tmp_path, capsys):
    first, second, third = (tmp_path / name for name in ("first", "second", "third"))
    for folder in (first, second, third):
        folder.mkdir()
    (second / "regs.inc").write_text("qubit[2] from_include_path;\n")
    (third / "regs.inc").write_text("qubit[3] from_includer_folder;\n")
    (third / "main.qasm").write_text('include "regs.inc";\n')
    # The include path comes before the includer's folder.
    circuit = zl.OpenQASM().load(str(third / "main.qasm"), include_path=str(second))
    assert register_lines(circuit) == ["qubit[2] from_include_path;"]
    circuit = zl.OpenQASM().load(str(third / "main.qasm"))
    assert register_lines(circuit) == ["qubit[3] from_includer_folder;"]
    # The name itself comes first.
    (first / "regs.inc").write_text("qubit[1] by_name;\n")
    circuit = zl.OpenQASM().loads(f'include "{first / "regs.inc"}";\n', include_path=str(second))
    assert register_lines(circuit) == ["qubit[1] by_name;"]
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads('include "nowhere.inc";\nqubit q;\n')
    assert capsys.readouterr().out.startswith("Can't open the include file: nowhere.inc\n\n")


def test_include_nesting_is_bounded(tmp_path, capsys):
    path = tmp_path / "self.inc"
    path.write_text(f'include "{path}";\n')
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads(f'qubit q;\ninclude "{path}";\n')
    assert capsys.readouterr().out.startswith(f"Include nesting too deep: {path}\n")


def test_an_error_inside_an_include_names_the_include(tmp_path, capsys):
    included = tmp_path / "bad.inc"
    included.write_text("qubit q;\nfloat[16] z;\n")
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads(f'include "{included}";\n')
    assert capsys.readouterr().out.startswith(
        f"Error E45: Only float[32] or float[64] supported. Found in line: 2 at character position 9 in the file {included}\n")


# ---- Declarations, observed through print.

def python_e(x):
    return "%.17e" % x


def c_e(x):
    """%.17e as C's printf writes it, where a NaN shows its sign ("-nan")."""
    if np.isnan(x):
        return "-nan" if np.signbit(x) else "nan"
    return python_e(x)


def quiet_nan(compute):
    """numpy's IEEE result of an invalid operation, without its warning."""
    with np.errstate(invalid="ignore", divide="ignore"):
        return compute()


@pytest.mark.parametrize(
    "program, expected",
    [
        ("bool b; bool bt = true; bool bh = 0.5; print(b, bt, bh);", "FalseTrueTrue"),
        ("int i = -2.7; int[7] j = 5; uint w = 3.9; print(i, j, w);", "-253"),
        # Integer literals are exact: 2^53 + 1 fits in int's 64 bits.
        ("int big = 9007199254740993; print(big);", str(9007199254740993)),
        ("float f; print(f);", python_e(0.0)),
        # An unsized float is float[64].
        ("float g = 0.1; print(g);", python_e(0.1)),
        ("float[64] f = 0.1; print(f);", python_e(0.1)),
        ("angle[8] th = pi; print(th);", "%.17g" % math.pi),
        ("angle th = pi / 2; print(th);", "%.17g" % (math.pi / 2)),
        ("const int n = 4; bit[n] c; print(c);", "{0000}"),
        ("const float x2 = 1.5; print(x2);", python_e(1.5)),
        ("array[int, 3] a; print(a);", "{0 ,0 ,0}"),
        ("array[int[32], 2, 3] m = {{1, 2, 3}, {4, 5, 6}}; print(m); print(m[1, 0:1]);", "{1 ,2 ,3 ,4 ,5 ,6}{4 ,5}"),
        ("array[float[64], 2] f = {0.5, 0.25}; print(f);", "{%s ,%s}" % (python_e(0.5), python_e(0.25))),
        ("array[bool, 2] b = {1, 0}; print(b);", "{True ,False}"),
        ("array[int, 2] a = {{1}, {2}}; print(a);", "{1 ,2}"),
        ("creg cr[3]; print(cr);", "{000}"),
        ("bit[2] c; int i = 1; { } print(i);", None),
    ],
)
def test_declarations_and_their_values(program, expected, loud, capsys):
    if expected is None:
        return
    assert printed_by("qubit q;\n" + program + "\n", capsys) == expected


M23 = np.array([[1, 2, 3], [4, 5, 6]], dtype=np.float32)
M_DECL = "array[float[32], 2, 3] mat = {{1, 2, 3}, {4, 5, 6}}; "


def printed_list(values, form):
    return "{" + " ,".join(form(v) for v in np.ravel(values)) + "}"


@pytest.mark.parametrize(
    "program, expected",
    [
        (M_DECL + "array[float[32], 3] res = mat[0]; print(res);", printed_list(M23[0], lambda v: python_e(float(v)))),
        (M_DECL + "array[float[32], 4, 3] res = mat ++ mat; print(res);",
         printed_list(np.concatenate([M23, M23]), lambda v: python_e(float(v)))),
        (M_DECL + "array[int, 3] res = -mat[1]; print(res);", printed_list(-M23[1], lambda v: str(int(v)))),
        (M_DECL + "array[bool, 6] res = mat[0] ++ mat[1]; print(res);", printed_list(np.ravel(M23) != 0, str)),
        # uint[8] holds 8 bits: -1.0 converts to the pattern of -1 modulo 2^8.
        (M_DECL + "array[uint[8], 3] res = -mat[0]; print(res);",
         printed_list([(-int(v)) % (1 << 8) for v in M23[0]], str)),
        ("array[complex[float[64]], 2] za = {1 + 2im, 3}; array[complex[float[64]], 4] zb = za ++ za; print(zb);",
         printed_list([1 + 2j, 3, 1 + 2j, 3], lambda z: "(%s,%s)" % (python_e(z.real), python_e(z.imag)))),
        ("array[angle, 2] ta = {pi, pi / 2}; array[angle, 2] tb = -ta; print(tb);",
         "{%.17g ,%.17g}" % (math.pi, 3 * math.pi / 2)),
    ],
)
def test_array_declarations_with_expression_initialisers(program, expected, loud, capsys):
    out = printed_by("qubit q;\n" + program + "\n", capsys)
    if expected is not None:
        assert out == expected


@pytest.mark.parametrize(
    "program, code",
    [
        (M_DECL + "array[float[32], 2] res = mat[0];", 50), (M_DECL + "array[float[32], 2, 3] res = mat[0] ++ mat[1];", 50),
        (M_DECL + "array[float[32], 3] res = mat[0] + mat[1];", 48), (M_DECL + "array[float[32], 3] res = mat[0] == mat[1];", 48),
        (M_DECL + "array[float[32], 3] res = real(mat[0]);", 48), (M_DECL + "array[float[32], 3] res = mat[0][1];", 50),
        (M_DECL + "array[float[32], 3] res = mat[0:1][1];", 52),
        ("int[8] ii; array[int, 3] res = ii[{1}];", 52), ("array[int, 2] res = 1.5;", 42),
        ("array[angle, 2] res = pi;", 42), ("array[complex, 2] res = 1im;", 42),
    ],
)
def test_array_initialiser_error_codes(program, code, capsys):
    assert error_code_of("qubit q;\n" + program + "\n", capsys, inputs=[]) == code


@pytest.mark.parametrize(
    "program, code",
    [
        ("bool[2] b;", 1), ("int 5;", 40), ("int n 5;", 40), ("int n = 3 4;", 9),
        ("int n; int n;", 2), ("qubit qr; int qr;", 109), ("int n; int n___0;", 2),
        ("float[16] zz;", 45), ("float[-1] zz;", 12), ("angle[0] a;", 23), ("angle[65] a;", 23),
        ("angle[-1] a;", 12), ("int[-1] n;", 12), ("uint[-2] w;", 12),
        ("uint w = -1;", 12), ("input int n = 3;", 97), ("input int n;", 101),
        ("const bit b;", 67), ("array[bit, 2] b;", 42), ("array[bool[1], 2] b;", 43), ("array[int[n], 2] a;", 12),
        ("array int a;", 10), ("array[int 2] a;", 43), ("array[int, 2] a = {1};", 44),
        ("creg cr 3;", 39), ("creg cr[-1];", 12), ("creg cr[2] 5;", 9), ("creg cr[2]; creg cr[2];", 2),
        ("bool;", 1), ("int;", 40), ("output int n;", 99), ("input qubit n;", 98),
        ("bit[2] c = measure nothing;", 29), ("qubit[3] qr; bit[2] c = measure qr;", 49),
        ("bit[2] c = \"1\" / \"0\";", 20), ("array[int, 2] a = b;", 18), ("complex[float[16]] zz;", 45),
        ("complex[float[-1]] zz;", 12), ("complex[float) zz;", 47), ("input complex zz = 1;", 97),
        # A measured initial value needs a circuit run: outside the pre-scan it fails.
        ("bit cb; int n = measure cb;", 29), ("const int m = measure q;", 83),
        ("bit n; n = \"11\";", 49),
    ],
)
def test_declaration_error_codes(program, code, capsys):
    assert error_code_of("qubit q;\n" + program + "\n", capsys, inputs=[]) == code


def test_a_measurement_initialiser_measures_into_the_bits():
    circuit = zl.OpenQASM().loads("qubit[3] q;\nbit[2] c = measure q[1:2];\nbit d = measure q[0];\n")
    assert circuit.count_ops() == {"measure": 3}
    assert [line for line in circuit.qasm3().splitlines() if "measure" in line] == [
        "measure q[1] -> c[0];", "measure q[2] -> c[1];", "measure q[0] -> d[0];"]


@pytest.mark.parametrize("program", ["{ bit c; }", "if (true) { }", "for int i in [0:1] { }", "def f() { }"])
def test_declarations_in_blocks_and_definitions_load(program):
    assert isinstance(zl.OpenQASM().loads("qubit q;\n" + program + "\n"), zl.QuantumCircuit)


def test_an_output_bit_declared_in_a_block_is_refused(capsys):
    # Inside a block "output" is no statement: it reads as a gate call, which fails.
    assert error_code_of("qubit q;\n{ output bit b; }\n", capsys) == 76


# ---- Print.

@pytest.mark.parametrize(
    "program, expected",
    [
        ("int[32] i = 5; float[64] f = 1.5; print(i, f);", "5" + python_e(1.5)),
        # Two integer literals divide as integers.
        ("print(1/4);", "%d" % (1 // 4)),
        ("print(1.0/4);", "%g" % 0.25),
        ("print(100000000);", "%g" % 100000000),
        ("float[64] f = 2.5; print(f, 0.5);", python_e(2.5) + python_e(0.5)),
        ("angle th = pi; print(th, 0.1);", ("%.17g" % math.pi) + ("%.17g" % 0.1)),
        ('print("a\\tb\\n");', "a\tb\n"),
        ('print("x\\\\n");', "x\\\n"),
        ("print(hello);", "hello"),
        ("int n = 3; print(\"n\");", "3"),
        ("print(-1);", "%g" % -1),
        ("print(pi);", "%g" % math.pi),
        ("print(2 * pi, 1e-7);", ("%g" % (2 * math.pi)) + ("%g" % 1e-7)),
        ("print((5));", "5"),
        ("bit[4] c; print(c[0]);", "0"),
        ("print(sin(0.5));", "%g" % math.sin(0.5)),
        ('bit[4] c = "11" ++ "1"; print(c);', "{0111}"),
        ('bit[2] c = "1101"; print(c);', "{01}"),
        # sqrt of a real argument is the real function: sqrt(-4) is NaN (and never -2i).
        ("complex[float[64]] zc = sqrt(-4) + 1; print(zc);",
         "(" + c_e(quiet_nan(lambda: np.sqrt(np.float64(-4)) + 1)) + "," + python_e(0) + ")"),
    ],
)
def test_print_formats_like_python(program, expected, loud, capsys):
    assert printed_by("qubit q;\n" + program + "\n", capsys) == expected


@pytest.mark.parametrize(
    "program, code",
    [("int n; print(n + 1);", 7), ("print 5;", 4), ("print(5)", 9), ("print(5", 6), ("print(sin 0.5);", 4)],
)
def test_print_failures_print_nothing(program, code, loud, capsys):
    assert error_code_of("qubit q;\n" + program + "\n", capsys) == code


def test_print_is_silent_when_quiet(tmp_path, capsys):
    path = tmp_path / "p.qasm"
    path.write_text('qubit q;\nprint("hello");\n')
    zl.OpenQASM().load(str(path), quiet=True)
    assert capsys.readouterr().out == ""
    zl.OpenQASM().load(str(path), quiet=5)
    assert capsys.readouterr().out == ""
    zl.OpenQASM().load(str(path), quiet=None)
    assert capsys.readouterr().out == "hello"
    with pytest.raises(RuntimeError, match='^Invalid input for "quiet". Try either True or False.$'):
        zl.OpenQASM().load(str(path), quiet="yes")


def test_print_is_silent_by_default_in_a_fresh_process():
    code = "import ZentrixLib as zl\nzl.OpenQASM().loads('qubit q;\\nprint(\"hello\");\\n')\nprint('done')\n"
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                          env={**os.environ})
    assert done.stdout == "done\n"


def test_text_that_is_not_utf8_is_refused_even_in_a_printed_string(tmp_path, capsys):
    path = tmp_path / "bytes.qasm"
    path.write_bytes(b'qubit q;\nprint("a\x80b\xc3");\n')
    with pytest.raises(RuntimeError, match="Error E32: .* Found in line: 2 at character position 9 in the file"):
        zl.OpenQASM().load(str(path), quiet=False)
    # The report prints the line with replacement characters.
    assert 'print("a\ufffdb\ufffd");' in capsys.readouterr().out


# ---- Program inputs.

@pytest.mark.parametrize(
    "declaration, inputs, expected",
    [
        ("input int n;", [{"param": "n", "values": 5}], "5"),
        ("input int n;", [{"param": "n", "values": "5"}], "5"),
        ("input int n;", ({"param": "n", "values": [-7]},), "-7"),
        ("input int n;", [[("param", "n"), ("values", 2)]], "2"),
        ("input int n;", [{"param": b"n", "values": 3}, {"param": "n", "values": 4}], "3"),
        ("input uint w;", [{"param": "w", "values": 12}], "12"),
        ("input float[64] f;", [{"param": "f", "values": 2.5}], python_e(2.5)),
        ("input bool f;", [{"param": "f", "values": True}], "True"),
        ("input bool f;", [{"param": "f", "values": "TRUE"}], "True"),
        ("input bool f;", [{"param": "f", "values": 1}], "False"),
        # An angle[8] is the nearest of 256 steps of 2 pi / 256: round(0.5 / (2 pi / 256)) = 20 steps.
        ("input angle[8] th;", [{"param": "th", "values": 0.5}], "%.17g" % (20 * 2 * math.pi / 256)),
        ("input array[int, 3] a;", [{"param": "a", "values": [[1, 2], [3]]}], "{1 ,2 ,3}"),
        ("input bit[2] xb;", [{"param": "xb", "values": [1, 0]}], "{01}"),
        ("input bit[2] xb;", [{"param": "xb", "values": [1, 7]}], "{01}"),
        ("input complex[float[64]] zc;", [{"param": "zc", "values": complex(0.5, -1.25)}],
         "(" + python_e(0.5) + "," + python_e(-1.25) + ")"),
        ("input complex[float[64]] zc;", [{"param": "zc", "values": "2im"}], "(" + python_e(0) + "," + python_e(2) + ")"),
    ],
)
def test_input_values(declaration, inputs, expected, loud, capsys):
    name = re.search(r"(\w+);$", declaration).group(1)
    assert printed_by(f"qubit q;\n{declaration}\nprint({name});\n", capsys, inputs=inputs) == expected


@pytest.mark.parametrize(
    "declaration, inputs, code",
    [
        ("input int n;", [], 101),
        ("input int n;", [{"param": "m", "values": 1}], 101),
        ("input int n;", [{"param": "n", "values": [1, 2]}], 100),
        ("input int n;", [{"param": "n", "values": "abc"}], 21),
        ("input uint w;", [{"param": "w", "values": "99999999999999999999999"}], 21),
        ("input float f;", [{"param": "f", "values": "1e999"}], 21),
        ("input bit[1] xb;", [{"param": "xb", "values": "a"}], 21),
        ("input complex zc;", [{"param": "zc", "values": "x"}], 21),
    ],
)
def test_input_failures(declaration, inputs, code, capsys):
    assert error_code_of(f"qubit q;\n{declaration}\n", capsys, inputs=inputs) == code


# Said after each refusal of a malformed "inputs" argument.
INPUTS_FORMAT = (' Expected a list of {"param": name, "values": [value, ...]} dictionaries, for example'
                 ' inputs=[{"param": "theta", "values": [0.5]}].')


@pytest.mark.parametrize(
    "inputs, error, message",
    [
        (5, RuntimeError, 'Unable to process "inputs". Please check format.' + INPUTS_FORMAT),
        ([5], RuntimeError, 'Unable to parse the contained data in "inputs". Please check format.' + INPUTS_FORMAT),
        ({"n": 1.0}, RuntimeError, 'Unable to parse the contained data in "inputs". Please check format.' + INPUTS_FORMAT),
        ([{"values": 1}], RuntimeError, 'Key value "param" not found in "inputs".' + INPUTS_FORMAT),
        ([{"param": 3, "values": 1}], RuntimeError, 'Key value "param" not found in "inputs".' + INPUTS_FORMAT),
        ([{"param": "n"}], KeyError, "'values'"),
    ],
)
def test_malformed_inputs(inputs, error, message):
    with pytest.raises(error) as refused:
        zl.OpenQASM().loads("qubit q;\ninput int n;\n", inputs=inputs)
    assert str(refused.value) == message


@pytest.mark.parametrize(
    "inputs",
    [None, [{"param": "phi", "values": [1.0]}]],
)
def test_missing_input_is_named(inputs, capsys):
    program = "qubit q;\ninput float[64] phi;\ninput float[64] theta;\nrz(theta) q;\n"
    kwargs = {} if inputs is None else {"inputs": inputs}
    missing = "theta" if inputs else "phi"
    assert error_code_of(program, capsys, **kwargs) == 101
    # capsys was read by error_code_of: load again to see the report.
    with pytest.raises(RuntimeError):
        zl.OpenQASM().loads(program, **kwargs)
    assert ('Error E101: Input declared. But parameters were not provided. Missing input: "%s".' % missing
            in capsys.readouterr().out)


def test_nested_values_are_bounded():
    values = [1]
    for _ in range(100):
        values = [values]
    expected = 'Unable to parse the contained data in "inputs". Please check format.' + INPUTS_FORMAT
    with pytest.raises(RuntimeError, match="^" + re.escape(expected) + "$"):
        zl.OpenQASM().loads("qubit q;\ninput int n;\n", inputs=[{"param": "n", "values": values}])


# ---- One reader, several runs.

def test_each_run_starts_from_a_clean_reader(capsys):
    reader = zl.OpenQASM()
    program = "qubit[2] q;\nbit[2] c;\ninput int n;\n"
    first = reader.loads(program, inputs=[{"param": "n", "values": 1}])
    second = reader.loads(program, inputs=[{"param": "n", "values": 1}])
    assert register_lines(first) == register_lines(second) == ["qubit[2] q;", "bit[2] c;"]
    assert (second.num_qubits, second.num_clbits) == (2, 2)
    other = reader.loads("qubit[3] qr;\n")
    assert register_lines(other) == ["qubit[3] qr;"]
    # The inputs of one call are not those of the next.
    assert error_code_of_reader(reader, program, capsys) == 101
    assert register_lines(first) == ["qubit[2] q;", "bit[2] c;"]


def error_code_of_reader(reader, program, capsys):
    with pytest.raises(RuntimeError):
        reader.loads(program)
    return int(re.search(r"Error E(\d+): ", capsys.readouterr().out).group(1))


def test_load_names_the_circuit_after_the_file(tmp_path):
    path = tmp_path / "named.qasm"
    path.write_text("qubit q;\n")
    assert zl.OpenQASM().load(str(path), global_phase=0.25).name == "named.qasm"
    assert zl.OpenQASM().loads("qubit q;\n", global_phase=0.25).global_phase == 0.25


def test_program_phases_add_onto_the_starting_phase_in_order():
    circuit = zl.OpenQASM().loads("qubit q;\ngphase(0.1);\nh q;\ngphase(0.2);\n", global_phase=0.25)
    assert (circuit.global_phase, circuit.count_ops()) == ((0.25 + 0.1) + 0.2, {"h": 1})


# ---- The OpenQASM 3 fallback of the import entry points.

PROGRAM3 = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\ninput int n;\nprint(n);\n'


def test_from_qasm_str_falls_back_to_openqasm3(loud, capsys):
    circuit = zl.QuantumCircuit.from_qasm_str(PROGRAM3, 0.5, inputs=[{"param": "n", "values": 9}])
    # Read once, by the reader of its version line: only the program's own output.
    assert capsys.readouterr().out == "9"
    assert (circuit.num_qubits, circuit.num_clbits, circuit.global_phase) == (2, 2, 0.5)
    assert register_lines(circuit) == ["qubit[2] q;", "bit[2] c;"]
    # Text without a version line is OpenQASM 3, which has "qreg" too.
    assert zl.QuantumCircuit.from_qasm_str("qreg q[1];").num_qubits == 1


def test_from_qasm_file_falls_back_without_a_qasm2_diagnostic(tmp_path, capsys):
    path = tmp_path / "program.qasm"
    path.write_text(PROGRAM3)
    circuit = zl.QuantumCircuit.from_qasm_file(str(path), global_phase=0.5,
                                               inputs=[{"param": "n", "values": 4}], quiet=False)
    assert capsys.readouterr().out == "4"
    assert (circuit.num_qubits, circuit.global_phase, circuit.name) == (2, 0.5, "program.qasm")


def test_the_fallback_failure_texts(tmp_path, capsys):
    bad = 'OPENQASM 3;\nqubit q;\nfloat[16] z;\n'
    with pytest.raises(RuntimeError) as refused:
        zl.QuantumCircuit.from_qasm_str(bad)
    assert str(refused.value).startswith("Error loading OpenQASM file: Error E45: ")
    path = tmp_path / "bad.qasm"
    path.write_text(bad)
    with pytest.raises(RuntimeError) as refused:
        zl.QuantumCircuit.from_qasm_file(str(path))
    assert str(refused.value).startswith("Error importing OpenQASM 3 file: Error E45: ")
    assert "E31" not in capsys.readouterr().out.split("Error E45")[0].split("\n")[-1]
    # A QASM 2 source with another error is not retried.
    with pytest.raises(RuntimeError, match="^Error loading QASM2 file: "):
        zl.QuantumCircuit.from_qasm_str('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1]\nh q[0];')


# ---- Statement dispatch.

@pytest.mark.parametrize(
    "program, printed",
    [
        ("qubit q;\ndelay[100ns] q;\n", "Warning W85: Delay instruction is not supported. Found in line: 1 in the file: .\n"),
        ("qubit q;\nextern f(int) -> int;\n", "Warning W86: Extern statement is not supported. Found in line: 1 in the file: .\n"),
        ("qubit q;\n@annotation float[16] ignored;\npragma anything at all\n#pragma too\nend;\nfloat[16] zz;\n", ""),
        ("qubit q;\nduration d = 10ns;\nstretch s;\n/* float[16] zz; */\n", ""),
    ],
)
def test_statements_that_are_passed_over(program, printed, capsys):
    # Warnings count the lines of files; a text program reports line 1.
    circuit = zl.OpenQASM().loads(program)
    assert circuit.count_ops() == {}
    assert capsys.readouterr().out == printed


# ---- Assignments, observed through print; integers wrap modulo 2^64 as Python
# integers give them, float32 results are numpy.float32 values.

U64 = 1 << 64


def as_int64(v):
    v %= U64
    return v - U64 if v >= 1 << 63 else v


def fraction_radians(fraction):
    return float(fraction) * 6.283185307179586 / 2.0**64


@pytest.mark.parametrize(
    "program, expected",
    [
        ("bool b; b = 0.5; print(b);", "True"),
        ("int[8] xi; xi[0:2] = \"101\"; print(xi);", "5"),
        # int[8] holds 8 bits: 255 is the pattern of -1, and clearing bit 1 gives -3.
        ("int[8] xi = 255; xi[{1}] = \"0\"; print(xi);",
         str(np.array([255 & ~0b10], dtype=np.uint8).view(np.int8)[0])),
        ("uint uv = 9223372036854775808; uv >>= 1; print(uv); uv /= 2; print(uv);",
         str((1 << 63) >> 1) + str(((1 << 63) >> 1) // 2)),
        ("uint uv = 3; uv -= 5; print(uv);", str((3 - 5) % U64)),
        ("uint uv = 4294967296; uv *= 4294967296; print(uv);", str((1 << 64) % U64)),
        ("int i = -7; i /= 2; print(i); int j = -7; j >>= 1; print(j);", "-3-4"),
        ("int i = 4611686018427387904; i *= 2; print(i); i -= 1; print(i);",
         str(as_int64((1 << 62) * 2)) + str(as_int64((1 << 62) * 2 - 1))),
        ("int i = -9223372036854775807 - 1; i /= -1; print(i);", str(-(1 << 63))),
        ("int i = 6; i &= 3; print(i); i |= 8; print(i); i ^= 1; print(i);", "21011"),
        # A shift past the width leaves no bits: 11 << 65 wraps to 0 in int's 64 bits.
        ("int i = 11; i <<= 65; print(i);", str(as_int64(11 << 65))),
        ("angle an = pi; an += pi; print(an);", "%.17g" % 0.0),
        ("angle an; an |= 1; print(an);", "%.17g" % fraction_radians(1)),
        ("bit[4] cb = \"0011\"; cb <<= \"0001\"; print(cb);", "{0110}"),
        ("bit[4] cb = \"0011\"; cb >>= \"0001\"; print(cb);", "{0001}"),
        ("bit[4] cb = \"0011\"; cb ^= \"0101\"; print(cb);", "{0110}"),
        ("bit[4] cb; cb[0] ^= \"1\"; print(cb);", "{0001}"),
        ("bit[4] cb; cb[{3, 1}] = {1, 1}; print(cb);", "{1010}"),
        # Two integer literals divide as integers (1/3 is 0); 0.0 / 0 is then NaN.
        ("float[32] fl; fl = 1/3; print(fl); fl /= 0; print(fl);",
         python_e(float(np.float32(1 // 3))) + c_e(quiet_nan(lambda: np.float32(1 // 3) / np.float32(0)))),
        ("float[32] fl; fl = 1.0/3; print(fl); fl /= 0; print(fl);", python_e(float(np.float32(1 / 3))) + "inf"),
        ("float[32] fl = 0.1; fl *= 3; print(fl);", python_e(float(np.float32(float(np.float32(0.1)) * 3)))),
        ("array[float[64], 2, 3] ma; ma[1] = {1, 2, 3}; print(ma);",
         "{" + " ,".join(python_e(v) for v in [0, 0, 0, 1, 2, 3]) + "}"),
        ("complex[float[64]] zc = 1; zc *= 2im; zc += 1; print(zc);",
         "(%s,%s)" % (python_e((1 * 2j + 1).real), python_e((1 * 2j + 1).imag))),
        ("array[int, 3] ia = {1, 2, 3}; array[int, 3] ib; ib = -ia; print(ib);", "{-1 ,-2 ,-3}"),
        ("array[int, 3] ia = {1, 2, 3}; array[int, 6] ib; ib = ia ++ ia; print(ib);", "{1 ,2 ,3 ,1 ,2 ,3}"),
        ("array[uint, 2] ua; ua = {-1, 2}; print(ua);", "{%d ,2}" % (U64 - 1)),
        ("array[bool, 2] ba; ba = {0.5, 0}; print(ba);", "{True ,False}"),
        ("bit[4] cb; let al = cb[2:3]; al = \"11\"; print(cb); al[0] ^= \"1\"; print(cb);", "{1100}{1000}"),
        # An empty selection reads over its right-hand side.
        ("bit[2] cb; int n = 0; cb[1:0] = n + ; print(cb);", "{00}"),
    ],
)
def test_assignments_and_their_values(program, expected, loud, capsys):
    out = printed_by("qubit q;\n" + program + "\n", capsys)
    if expected is not None:
        assert out == expected


@pytest.mark.parametrize(
    "program, code",
    [
        ("bool b; b += 1;", 27), ("int[8] xi; xi[0:2] += 1;", 27), ("bit[4] cb = \"0011\"; cb <<= \"01\";", 49),
        ("bit[4] cb; cb = {1, 0, 1};", 50), ("array[float[64], 2, 3] ma; ma[1] = {1, 2};", 50),
        ("array[float[64], 2, 3] ma; ma[1, 5] = 0;", 41), ("const int k = 1; k = 2;", 56),
        ("int n; n /= 0;", 20), ("uint n; n /= 0;", 20), ("int[8] xi; xi[{9}] = \"1\";", 41),
        ("bit[2] cb; cb = \"1\";", 49), ("bit[2] cb; cb[0] = \"11\";", 49), ("int n; n %= 2;", 27),
        ("float fl; fl &= 1;", 27), ("bit[2] cb; cb += \"1\";", 27), ("int n; n = nothing;", 18),
        ("uint n; n = (1;", 42), ("array[int, 2] ia; ia = {1, 2, 3};", 50), ("array[int, 2] ia; ia = {{1, 2}};", 50),
        ("array[int, 2] ia; ia[0][{1}] = \"11\";", 49), ("array[float[64], 2] fa; fa[0][{1}] = 1;", 52),
        ("array[int, 2] ia; array[int, 3] ib; ia = ib;", 49), ("angle an; an = nothing;", 42),
        # A right-hand side that fails without a code of its own reports E22.
        ("float fl; fl = 1 + ;", 22), ("bit[2] cb; cb = 1 + ;", 22), ("complex zc; zc = ;", 22),
        ("array[float[64], 2] fa; fa = ;", 22), ("array[float[64], 2] fa; fa = fa + fa;", 48),
    ],
)
def test_assignment_error_codes(program, code, capsys):
    assert error_code_of("qubit q;\n" + program + "\n", capsys, inputs=[]) == code



# ---- Statement forms: subroutine calls without parentheses, the spaced
# "# dim", print items that are names, and an assignment whose value does not
# parse, which fails only when it runs.

@pytest.mark.parametrize("program, printed", [
    ("def f(int a, float[64] b) { print(a, b); } f -1, 0.5;", "-1" + python_e(0.5)),
    ("def f(int a) { print(a); } f 7;", "7"),
    ("def f(array[int, # dim = 1] a) { print(a[2]); } array[int, 3] v = {5, 6, 7}; f(v);", "7"),
    ("int n = 4; print(n, hello, \"n\");", "4hello4"),
    # A target that selects nothing does not read its value.
    ("int[8] i = 3; i[2:1] = ); print(i);", "3"),
])
def test_statement_forms(program, printed, loud, capsys):
    assert printed_by("qubit q;\n" + program + "\n", capsys) == printed


@pytest.mark.parametrize("program, code, printed", [
    # What ran before the assignment stays done.
    ("print(1); float f; f = 1 + ;", 22, "1"),
    ("int n; n = 1 + ;", 42, ""), ("int n; n = (1;", 7, ""), ("uint n; n = nothing;", 42, ""),
    ("angle a; a += ;", 42, ""), ("float f; { f = 1 + }", 22, ""),
    ("{ int n; int n___1; }", 2, ""), ("int[1 / 0] i;", 12, ""), ("bit[2] c; print(c[0] == 0);", 7, ""),
])
def test_refused_statement_forms(program, code, printed, loud, capsys):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads("qubit q;\n" + program + "\n")
    out = capsys.readouterr().out
    assert out.startswith(printed + "Error E%d: " % code), out


@pytest.mark.parametrize("assignment, printed", [
    ("a[f()] += 5;", "f7"),
    ("a[f()] = 5;", "f5"),
    ("a[f():f()] = {8};", "ff8"),
    ("a[{f()}] = {9};", "f9"),
])
def test_an_assignment_evaluates_its_target_once(assignment, printed, loud, capsys):
    program = ('qubit q;\ndef f() -> int { print("f"); return 1; }\narray[int[32], 3] a = {1, 2, 3};\n'
               f"{assignment}\nprint(a[1]);\n")
    assert printed_by(program, capsys) == printed
