"""OpenQASM 3 names: which declaration a name reaches (shadowing in loops,
subroutines and gates, names gone after their scope), the redeclaration
refusals, the words no declaration may take, and load times that grow
linearly with the number of names."""
import json
import math
import re
import subprocess
import sys
import textwrap

import pytest

import ZentrixLib as zl

HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n'


def rz_angles(program):
    circuit = zl.OpenQASM().loads(HEADER + program)
    texts = re.findall(r"^rz\((.*)\) q\[\d\];$", circuit.qasm(), re.MULTILINE)
    return [eval(text, {"pi": math.pi}) for text in texts]


def refusal(program):
    with pytest.raises(RuntimeError) as error:
        zl.OpenQASM().loads(HEADER + program)
    found = re.search(r"Error E(\d+): .* Found in line: (\d+) at", str(error.value))
    assert found, str(error.value)
    return tuple(map(int, found.groups()))


# Each rz angle is the value of the declaration the name must reach.
@pytest.mark.parametrize("program, angles", [
    # A loop variable shadows a global; the global is seen again after the loop.
    ("float i = 5; for int i in [0:1] { rz(i) q[0]; } rz(i) q[0];", [0, 1, 5]),
    # Each pass of a loop body is a new level: its declarations are made again.
    ("for int i in [0:2] { float w = i + 1; rz(w) q[0]; }", [1, 2, 3]),
    ("for int i in [0:1] { const int k = 3; rz(k) q[0]; }", [3, 3]),
    # A declaration's own value reads the name it shadows; the block's name ends with the block.
    ("float v = 1; { float v = v + 1; rz(v) q[0]; } rz(v) q[0];", [2, 1]),
    ("for int i in [0:1] { for int i in [2:3] { rz(i) q[0]; } rz(i) q[0]; }", [2, 3, 0, 2, 3, 1]),
    ("float th = 5; gate g(th) a { rz(th) a; } g(1) q[0]; rz(th) q[0];", [1, 5]),
    ("int n = 1; if (n == 1) { float n = 7; rz(n) q[0]; } else { rz(n) q[0]; } rz(n) q[0];", [7, 1]),
    # A subroutine sees its own locals and the global constants, nothing else.
    ("const float c = 3; float g = 4;\n"
     "def f(float a) -> float { float g = 7; return a + c + g; }\nrz(f(1)) q[0]; rz(g) q[0];", [11, 4]),
    ("def f(qubit a) { float q = 0.5; rz(q) a; }\nf(q[1]);", [0.5]),
    # Recursion: every call has its own level of locals.
    ("def f(int n) -> int { int acc = n; if (n > 0) { acc += f(n - 1); } return acc; }\nrz(f(4)) q[0];", [10]),
    # A gate's parameter shadows a global of the same name inside the body only.
    ("const float th = 9;\ngate turn(th) a { rz(th) a; }\nturn(0.25) q[0]; rz(th) q[0];", [0.25, 9]),
    # A name whose block has ended is free for a new declaration.
    ("if (true) { float v = 2; }\nfloat v = 3;\nrz(v) q[0];", [3]),
    # Before a block's own declaration its name still reaches the outer one.
    ("float v = 1; { rz(v) q[0]; float v = 2; rz(v) q[0]; } rz(v) q[0];", [1, 2, 1]),
    # A subroutine's locals are found wherever it is called from, however deep.
    ("def f(float a) -> float { float b = a; { b = b + 1; } return b; }\n"
     "rz(f(1)) q[0]; for int i in [0:1] { { rz(f(i + 5)) q[0]; } }", [2, 6, 7]),
    # A while body declares afresh on every pass while writing what is outside it.
    ("int n = 0; float total = 0;\n"
     "while (n < 3) { float t = n * 2; total = total + t; n += 1; } rz(total) q[0]; rz(n) q[0];", [6, 3]),
    ("def f(int n) -> int { int a = n; for int i in [1:2] { int b = i; a += b; } return a; }\n"
     "for int k in [0:1] { rz(f(k)) q[0]; }", [3, 4]),
])
def test_a_name_reaches_its_innermost_visible_declaration(program, angles):
    assert rz_angles(program) == pytest.approx(angles)


# A name out of reach is refused exactly as one never declared.
@pytest.mark.parametrize("program, undeclared", [
    ("for int i in [0:0] { float v = 2; }\nrz(v) q[0];", "\nrz(v) q[0];"),
    ("for int j in [0:1] { }\nrz(j) q[0];", "\nrz(j) q[0];"),
    ("def f() { float v = 2; }\nf();\nrz(v) q[0];", "\n\nrz(v) q[0];"),
    ("float g = 4;\ndef f() -> float { return g; }\nrz(f()) q[0];", "\ndef f() -> float { return g; }\nrz(f()) q[0];"),
])
def test_names_out_of_scope_are_refused_like_undeclared_ones(program, undeclared):
    assert refusal(program) == refusal(undeclared)


# The code, and the line of the second declaration.
@pytest.mark.parametrize("program, expected", [
    ("gate g a { x a; }\nint g = 1;", (107, 5)),
    ("def f() { }\nint f = 1;", (108, 5)),
    ("gate g a { }\ngate g a { }", (2, 5)),
    ("def f() { }\ndef f() { }", (2, 5)),
    ("const int k = 1;\nfor int i in [0:1] { const int k = 3; }", (2, 5)),
])
def test_redeclarations_are_refused_at_the_name(program, expected):
    assert refusal(program) == expected


# Spellings the reader takes for its own wherever they stand: a line that begins with one is
# skipped or passed over (pragma, the timing and calibration statements, extern, box), or the
# lexer reads it whole (#pragma, #dim, an annotation).
RESERVED_SPELLINGS = ["pragma", "#pragma", "#dim", "@ann", "delay", "box", "extern", "duration", "stretch", "cal",
                      "defcal", "defcalgrammar"]
# Every form that declares a name ({} stands for it), with the code a keyword there is refused with:
# E1 where an identifier must follow, E40 where an identifier or "[" may, E4 after a gate's name,
# where "(" or a qubit may follow, E5 where a gate's parameter or a later qubit is due, E22 where a
# loop's variable is.
DECLARATION_FORMS = [
    ("qubit[1] {};", 1), ("qubit {};", 40), ("qreg {}[1];", 1), ("creg {}[1];", 1), ("bit[1] {};", 1),
    ("bit {};", 40), ("int[32] {} = 0;", 1), ("int {};", 40), ("uint[8] {};", 1), ("uint {};", 40),
    ("float[64] {} = 1.0;", 1), ("float {} = 1.0;", 40), ("angle[16] {};", 1), ("angle {};", 40),
    ("bool {} = true;", 1), ("complex[float[64]] {};", 1), ("duration {} = 10ns;", 1), ("stretch {};", 1),
    ("array[int[8], 2] {};", 1), ("const int {} = 1;", 40), ("const float[64] {} = 1.0;", 1),
    ("gate {} a {{ x a; }}", 1), ("gate g({}) a {{ rz({}) a; }}", 5), ("gate g(t, {}) a {{ rz(t) a; }}", 5),
    ("gate g {} {{ x {}; }}", 4), ("gate g a, {} {{ cx a, {}; }}", 5),
    ("def {}(qubit a) {{ x a; }}", 1), ("def f(angle[32] {}) {{ }}", 1), ("def f(float[64] {}) {{ }}", 1),
    ("def f(qubit {}) {{ x {}; }}", 1), ("def f(qubit[2] {}) {{ }}", 1),
    ("def f(readonly array[int[8], 2] {}) {{ }}", 1),
    ("extern {}(int) -> int;", 1), ("for int {} in [0:1] {{ }}", 22), ("for uint[8] {} in {{1, 2}} {{ }}", 22),
    ("let {} = q;", 1), ("input float[64] {};", 1), ("input float {};", 40), ("output bit[2] {};", 1),
    ("output bit {};", 40),
]
READ_HEADER = HEADER + "bit[1] m;\n"
# Programs once taken with pragma as a name, its later statements skipped as pragma lines (a run
# counted {'01': 20}).
PRAGMA_NAMED = [
    "bit[1] pragma;\nx r[0];\npragma[0] = measure r[0];\nm[0] = pragma[0];\nm[0] = measure r[0];",
    "int[32] pragma = 0;\npragma = 5;\nif (pragma == 5) { x r[0]; }\nm[0] = measure r[0];",
    "def pragma(qubit a) { x a; }\npragma(r[0]);\nm[0] = measure r[0];",
    "gate pragma a { x a; }\npragma r[0];\nm[0] = measure r[0];",
]
PRAGMA_HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] r;\nbit[1] m;\n'


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


def reports(program, backend, tmp_path, capsys):
    """(code, line, caret column) of the refusal of loads and of a run of the program from a file."""
    found = []
    with pytest.raises(RuntimeError) as error:
        zl.OpenQASM().loads(program)
    path = tmp_path / "program.qasm"
    path.write_text(program)
    capsys.readouterr()
    with pytest.raises(RuntimeError):
        backend.run(str(path), shots=20)
    for report in (str(error.value).split("\n", 1)[1], capsys.readouterr().out):
        lines = [line for line in report.split("\n") if line.strip()]  # a run prints a blank line more
        code = re.match(r"Error E(\d+): .* Found in line:? (\d+) at character position \d+ in ", lines[0])
        assert code and lines[2].strip() == "^", report
        found.append((int(code[1]), int(code[2]), lines[2].index("^") + 1))
    return found


@pytest.mark.parametrize("form, code", DECLARATION_FORMS)
@pytest.mark.parametrize("spelling", RESERVED_SPELLINGS)
def test_a_reserved_spelling_is_refused_as_a_declared_name(spelling, form, code, backend, tmp_path, capsys):
    # The form takes an ordinary name.
    inputs = [{"param": "ok", "values": [1.0]}] if form.startswith("input") else []
    zl.OpenQASM().loads(READ_HEADER + form.format("ok", "ok"), inputs=inputs)
    statement = form.format(spelling, spelling)
    name_at = len(form.split("{}")[0].replace("{{", "{")) + 1
    assert reports(READ_HEADER + statement + "\n", backend, tmp_path, capsys) == [(code, 5, name_at)] * 2


@pytest.mark.parametrize("program", PRAGMA_NAMED)
def test_pragma_is_refused_at_its_declaration_before_any_use(program, backend, tmp_path, capsys):
    assert {report[:2] for report in reports(PRAGMA_HEADER + program + "\n", backend, tmp_path, capsys)} == {(1, 5)}


def test_many_declarations_and_definitions_load_in_linear_time():
    # In a child process so that a hung reader ends at the timeout instead of running on; the
    # bound on the work is each load's CPU time, which other processes on the cores do not stretch.
    script = textwrap.dedent(f"""
        import json, time, ZentrixLib as zl
        header = {HEADER!r}
        programs = {{
            "declarations": "".join(f"int v{{i}} = {{i}};\\n" for i in range(100000)),
            "uses": "int v0 = 0;\\n" + "".join(f"int v{{i}} = v{{i - 1}} + 1;\\n" for i in range(1, 40000)),
            "subroutines": "".join(f"def f{{i}}(qubit a) {{{{ x a; }}}}\\n" for i in range(50000)),
            "gates": "".join(f"gate g{{i}} a {{{{ x a; }}}}\\n" for i in range(50000)),
        }}
        cpu_seconds = {{}}
        for name, body in programs.items():
            start = time.process_time()
            zl.OpenQASM().loads(header + body)
            cpu_seconds[name] = time.process_time() - start
        print(json.dumps(cpu_seconds))
        """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    cpu_seconds = json.loads(done.stdout.strip().splitlines()[-1])
    # Linear work takes well under a second each; a scan per name takes minutes.
    assert all(time < 3.0 for time in cpu_seconds.values()), cpu_seconds
