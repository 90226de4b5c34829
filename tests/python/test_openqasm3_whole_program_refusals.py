"""OpenQASM 3 programs read into a tree: faults refused wherever they stand (a
branch never taken, a subroutine never called) with the code and line a run
that reaches them gives; a definition named like a built-in gate; memory that
runs out while a program that never ends is being loaded."""
import re
import subprocess
import sys
import textwrap

import pytest

import ZentrixLib as zl

HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n'


def code_and_line(refusal):
    found = re.search(r"Error E(\d+): .* in line: ?(\d+) ", str(refusal).split("\n")[1])
    assert found, str(refusal)
    return int(found.group(1)), int(found.group(2))


# (fault, (program where a run reaches it, line of the report), (where none does, line), code)
FAULTS = [
    ("break", ("{ break; }", 4), ("if (false) { break; }", 4), 76),
    ("continue", ("for int i in [0:1] { }\ncontinue;", 5), ("while (false) { }\nif (false) { continue; }", 5), 76),
    # A run reports a jump out of a subroutine at the call.
    ("continue in a subroutine", ("def f() { continue; }\nf();", 5), ("def f() { continue; }", 4), 104),
    ("break in a subroutine", ("def f() { break; }\nf();", 5), ("def f() { break; }", 4), 105),
    ("switch without a case", ("switch (1) { }", 4), ("if (false) { switch (1) { } }", 4), 62),
    ("case after the default", ("switch (1) { default { } case 1 { } }", 4),
     ("def f() {\nswitch (1) { default { } case 1 { } } }", 5), 51),
    ("two defaults", ("switch (2) { case 1 { } default { } default { } }", 4),
     ("while (false) { switch (2) { case 1 { } default { } default { } } }", 4), 61),
    ("a parameter declared again", ("def f(int a) { int a = 2; }\nf(1);", 4), ("def f(int a) { int a = 2; }", 4), 2),
    ("measure without a bit", ("measure q[0];", 4), ("bit c;\nif (c) { measure q[0]; }", 5), 64),
]


@pytest.mark.parametrize("reached, unreached, code", [f[1:] for f in FAULTS], ids=[f[0] for f in FAULTS])
def test_a_fault_no_run_reaches_is_refused_as_where_a_run_reaches_it(reached, unreached, code, tmp_path):
    for program, line in (reached, unreached):
        text = HEADER + program + "\n"
        path = tmp_path / "program.qasm"
        path.write_text(text)
        # Through loads and load alike, with the code in the report.
        with pytest.raises(RuntimeError) as from_text:
            zl.OpenQASM().loads(text)
        with pytest.raises(RuntimeError) as from_file:
            zl.OpenQASM().load(str(path))
        assert code_and_line(from_text.value) == code_and_line(from_file.value) == (code, line), program


@pytest.mark.parametrize("program", [
    "for int i in [0:2] { if (i == 1) { break; } switch (i) { case 0 { break; } default { } } }",
    "while (false) { { continue; } }",
    "def f(int a) { { int b = a; } for int i in [0:1] { if (i == a) { continue; } } }\nf(1);",
    "def g(int a) -> int { int b = a; return b; }\nint c = g(2);",
    "bit c;\nif (c) { c = measure q[0]; } else { measure q[1] -> c; }",
])
def test_the_same_statements_where_the_language_allows_them_load(program):
    assert zl.OpenQASM().loads(HEADER + program + "\n").num_qubits == 2


def test_a_measured_declaration_in_a_gate_body_is_refused():
    with pytest.raises(RuntimeError) as refusal:
        zl.OpenQASM().loads(HEADER + "gate g a { bit b = measure a; }\n")
    assert code_and_line(refusal.value) == (22, 4)


# ---- A definition named like a built-in gate.

# The names stdgates.inc defines are free only in a program that does not include it.
WITHOUT_STDGATES = "OPENQASM 3.0;\nqubit[2] q;\n"


@pytest.mark.parametrize("header, definition, call, instructions", [
    # The body computes the built-in's matrix: the call takes the built-in's own path, one instruction.
    (HEADER, "gate rzz(th) a, b { cx a, b; rz(th) b; cx a, b; }", "rzz(0.7) q[0], q[1];", 1),
    (WITHOUT_STDGATES, "gate cx a, b { h b; cz a, b; h b; }", "cx q[0], q[1];", 1),
    # Any other body is the program's gate: its three gates.
    (HEADER, "gate rzz(th) a, b { cx a, b; rz(3 * th) b; cx a, b; }", "rzz(0.7) q[0], q[1];", 3),
    (WITHOUT_STDGATES, "gate h a { U(pi, 0, pi) a; }", "h q[0];", 1),
])
def test_a_definition_named_like_a_built_in_is_the_built_in_only_when_it_computes_it(header, definition, call,
                                                                                     instructions):
    circuit = zl.OpenQASM().loads(header + definition + "\n" + call + "\n")
    assert circuit.size() == instructions


@pytest.mark.parametrize("name", ["measure", "reset", "barrier", "gphase", "if", "for", "int", "qubit"])
def test_a_definition_named_like_a_reserved_word_is_refused(name):
    with pytest.raises(RuntimeError) as refusal:
        zl.OpenQASM().loads(HEADER + f"gate {name} a {{ }}\n")
    assert code_and_line(refusal.value) == (1, 4)


# ---- A program that never ends while it is loaded stops with a numbered error.

_LOAD_UNDER_LIMIT = textwrap.dedent(
    """
    import resource, sys, time
    limit = int(sys.argv[1]) << 20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    import ZentrixLib as zl
    start = time.process_time()
    try:
        zl.OpenQASM().loads(sys.argv[2])
        print("loaded")
    except RuntimeError as error:
        print("refused:", str(error).split("\\n")[1])
    print(time.process_time() - start)
    print(zl.OpenQASM().loads("qubit q;\\nh q;\\n").num_qubits)
    """
)


@pytest.mark.parametrize("program", [
    "OPENQASM 3.0;\nqubit q;\nbit c;\nwhile (~c) { U(0, 0, 0) q; }\n",
    "OPENQASM 3.0;\nqubit[2] q;\nbit c;\nwhile (!c) { ctrl @ U(0.1, 0, 0) q[0], q[1]; }\n",
])
def test_a_load_that_never_ends_stops_with_a_numbered_error_before_memory_runs_out(program):
    # The timeout only ends a hang: the bound on the work is the load's CPU time.
    run = subprocess.run([sys.executable, "-c", _LOAD_UNDER_LIMIT, "700", program], capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr
    refusal, cpu_seconds, after = run.stdout.strip().splitlines()[-3:]
    # E3 where the process's memory runs out first, E23 where the budget is reached first.
    assert re.match(r"refused: Error E(3|23): .* Found in line: 4 ", refusal), run.stdout
    assert float(cpu_seconds) < 20 and after == "1"
