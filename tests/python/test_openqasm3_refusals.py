"""OpenQASM 3 refusals that tell why: the report in the exception, integer
division by zero, text that is not UTF-8, exhausted memory."""
import re
import subprocess
import sys
import textwrap

import pytest

import ZentrixLib as zl
from interrupted_child import interrupted_by_timer

IMPORT_FAILURE = "Error importing OpenQASM 3 source file."


def refusal_of_text(program):
    with pytest.raises(RuntimeError) as error:
        zl.OpenQASM().loads(program)
    return str(error.value)


def refusal_of_file(program, tmp_path):
    path = tmp_path / "program.qasm"
    path.write_bytes(program if isinstance(program, bytes) else program.encode())
    with pytest.raises(RuntimeError) as error:
        zl.OpenQASM().load(str(path))
    return str(error.value), str(path)


def parts(refusal):
    """code, line, column, shown source line and caret column of a refusal."""
    lines = refusal.split("\n")
    assert lines[0] == IMPORT_FAILURE, refusal
    found = re.match(r"Error E(\d+): .* Found in line: (\d+) at character position (\d+) in (the code\.|the file .*)$",
                     lines[1])
    assert found, refusal
    code, line, column = map(int, found.groups()[:3])
    if len(lines) == 2:
        return code, line, column, "", None  # nothing printable on the line
    assert len(lines) == 4 and lines[3].strip() == "^", refusal
    return code, line, column, lines[2], lines[3].index("^") + 1


# ---- The report travels in the exception, in one form for both entries.

# (program, code, line, the token the caret stands at)
REPORTED = [
    ("qubit q;\nbit[2 c;\n", 11, 2, " "),
    ("qubit q;\nfloat[16] z;\n", 45, 2, "16"),
    ("qubit q;\nfoo q;\n", 1, 2, "foo"),
    ("qubit q; uint k = -1;", 12, 1, "-1"),
    ("qubit q;\nh q; x q; h q[3]; x q;\n", 41, 2, "3"),
    # A gate the control modifier cannot take, refused at its statement, also within a definition.
    *[(f"qubit[4] q;\nh q[0];\n{gate} q[0], q[1], q[2]{more};\n", 96, 3, gate.split(" @")[0].split()[-1])
      for gate, more in [("ctrl @ cu(0.1, 0.2, 0.3, 0.4)", ""), ("ctrl @ cu3(0.1, 0.2, 0.3)", ""),
                         ("ctrl @ rzz(0.3)", ""), ("ctrl @ cy", ""), ("ctrl @ ch", ""), ("ctrl(2) @ cz", ", q[3]"),
                         ("x q[3]; negctrl @ cy", "")]],
    ("qubit[3] q;\ngate g a, b, c { x a; ctrl @ cy a, b, c; }\ng q[0], q[1], q[2];\n", 96, 2, "ctrl"),
]


@pytest.mark.parametrize("program, code, line, token", REPORTED)
def test_the_exception_carries_the_report_in_one_form_for_load_and_loads(program, code, line, token, tmp_path):
    text = refusal_of_text(program)
    from_file, path = refusal_of_file(program, tmp_path)
    assert text.split("\n")[1].endswith(" in the code.")
    assert from_file.split("\n")[1].endswith(f" in the file {path}")
    # The position is the one the entry's printed report names (a run of a file
    # names its own, test_openqasm3_report_positions.py).
    unplaced = re.sub(r"character position \d+", "character position", from_file)
    assert unplaced.replace(f" in the file {path}", " in the code.") == re.sub(r"character position \d+",
                                                                                "character position", text)
    got_code, got_line, column, shown, caret = parts(text)
    assert (got_code, got_line) == (code, line)
    # The source line once, as written, with the caret under the token, and the
    # position where reading stopped past it.
    assert shown == program.split("\n")[line - 1]
    assert token in shown[caret - 1:caret + len(token)]
    assert column >= caret


# ---- Integer division by zero.

# (statements after "qubit q;", line of the report)
DIVISIONS = [
    ("int v = 1/0;", 2),
    ("int v = 7 % 0;", 2),
    ("uint n = 8 / (2 - 2);", 2),
    ("int v = 1 / (1 / 0);", 2),
    ("int v = 4;\nv = v % 0;", 3),
    ("uint n = 4;\nn = 1 / (n - 4);", 3),
    ("U(0/0, 0, 0) q;", 2),  # integers as a gate's argument divide as integers
]


@pytest.mark.parametrize("statements, line", DIVISIONS)
def test_integer_division_or_remainder_by_zero_is_error_e20(statements, line):
    code, got_line, *_ = parts(refusal_of_text("qubit q;\n" + statements + "\n"))
    assert (code, got_line) == (20, line)


# ---- Text that is not UTF-8 (Python's own decoder is the reference).

@pytest.mark.parametrize("bad", [
    b"\x80",              # a continuation byte alone
    b"\xc3q",             # a sequence cut short
    b"\xe2\x82",          # a sequence cut short by the line end
    b"\xc0\xaf",          # an overlong form
    b"\xed\xa0\x80",      # a surrogate
    b"\xf4\x90\x80\x80",  # beyond U+10FFFF
    b"\xfe",
])
@pytest.mark.parametrize("where", ["int {} = 1;", "// {}", 'print("{}");', "qubit {};", "{}"])
def test_bytes_that_are_not_utf8_are_error_e32_where_the_decoder_says(bad, where, tmp_path):
    before, after = where.split("{}")
    with pytest.raises(UnicodeDecodeError) as reference:
        (bad + after.encode() + b"\n").decode("utf-8")
    program = b"qubit q;\n" + before.encode() + bad + after.encode() + b"\n"
    for refusal in (refusal_of_text(program), refusal_of_file(program, tmp_path)[0]):
        code, line, column, _, _ = parts(refusal)
        assert (code, line, column) == (32, 2, len(before) + 1 + reference.value.start)


def test_valid_utf8_still_loads():
    circuit = zl.OpenQASM().loads('qubit q;\n// caf\u00e9 \u2713 \U0001f600\nx q;\n'.encode())
    assert circuit.num_qubits == 1


def test_a_source_that_is_not_utf8_read_as_openqasm2_is_refused_there_too():
    # The version line makes it OpenQASM 2, whose importer refuses text that is not UTF-8.
    with pytest.raises(RuntimeError, match="^Error loading QASM2 file: Error E31: "):
        zl.QuantumCircuit.from_qasm_str(b'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q\xe9[1];\n')


# ---- Exhausted memory: the reader's E3 with its position, and the process goes on.

# Loads the programs of its arguments in a process of its own (under an address
# space limit in megabytes when the first argument is not 0) and prints how each
# ended, then the CPU seconds taken and the peak memory grown.
_PROBE = textwrap.dedent(
    """
    import resource, sys, time
    import ZentrixLib as zl
    limit = int(sys.argv[1]) << 20
    if limit:
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.process_time()
    for program in sys.argv[2:]:
        try:
            zl.OpenQASM().loads(program)
            print("loaded")
        except RuntimeError as error:
            print("refused:", str(error).split("\\n")[1])
    cpu_seconds = time.process_time() - start
    print(zl.OpenQASM().loads("qubit q;\\nh q;\\n").num_qubits)
    print(cpu_seconds, (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) / 1024)
    """
)


def probe(limit_mb, programs):
    """The refusals of the programs, the line after them and the CPU seconds and megabytes taken."""
    # The timeout only ends a hang.
    run = subprocess.run([sys.executable, "-c", _PROBE, str(limit_mb), *programs], capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.strip().splitlines()
    cpu_seconds, grown_mb = map(float, lines[-1].split())
    return [line for line in lines if line.startswith("refused: ")], lines[-2], cpu_seconds, grown_mb


def test_exhausted_memory_is_error_e3_and_the_reader_goes_on():
    programs = ["qubit q;\nwhile (true) { h q; }\n",
                "qubit q;\n" + "".join(f"array[complex[float[64]], 16777216] a{n};" for n in range(3))]
    reports, after, _, _ = probe(450, programs)
    assert len(reports) == 2, reports
    assert all(line.startswith("refused: Error E3: Insufficient memory. Found in line: 2 ") for line in reports), reports
    assert after == "1"


# ---- What a short text may make is bounded in bytes, and refused before it is made.

def test_repeats_past_the_memory_budget_are_refused_before_the_first_gate():
    # 16777215 instructions of about 700 bytes each would hold more than the budget allows:
    # want of memory (E3), within the 2^24 elements a program may make.
    programs = ["qubit q;\npow(16777215) @ x q;\n", "qubit[2] q;\npow(4096) @ pow(4096) @ cx q[0], q[1];\n"]
    reports, _, cpu_seconds, grown_mb = probe(0, programs)
    assert len(reports) == 2 and all("Error E3: Insufficient memory." in line for line in reports), reports
    assert cpu_seconds < 1.0 and grown_mb < 50


# ---- Ctrl-C stops a single long statement.

_DEEP_CHAIN = "".join(f"gate g{n} a {{ g{n - 1} a; g{n - 1} a; }}\n" for n in range(1, 21))


@pytest.mark.parametrize("program", [
    f"qubit q;\ngate g0 a {{ x a; }}\n{_DEEP_CHAIN}g20 q;\n",
    # One statement of a million gates: the interrupt is asked inside its repeats.
    "qubit q;\npow(1000000) @ U(0.1, 0, 0) q;\n",
    "qubit q;\ninv @ pow(1000000) @ U(0.1, 0, 0) q;\n",
], ids=["deep expansion", "pow", "inv and pow"])
def test_an_interrupt_stops_a_long_statement_within_half_a_second(program):
    script = textwrap.dedent(f"""
        import ZentrixLib as zl
        interrupt_main_after(0.2)
        try:
            zl.OpenQASM().loads({program!r})
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", *since_interrupt())
    """)
    out = subprocess.run([sys.executable, "-c", interrupted_by_timer(script)], capture_output=True, text=True,
                         timeout=300)
    outcome = out.stdout.split()
    assert outcome[:1] == ["interrupted"], out.stdout + out.stderr
    seconds, reading_cpu = map(float, outcome[1:])
    # Half a second of the reading thread's CPU; on the wall, room for a machine at four
    # times its cores' load.
    assert reading_cpu < 0.5 and seconds < 2.0, (seconds, reading_cpu)
