"""OpenQASM 3 control flow and subroutines through OpenQASM.loads: blocks,
if/else, switch, for and while loops, box, def and calls. Each program's
circuit is compared, instruction by instruction, with the circuit that a
Python model of the same program builds with its own loops and conditions."""
import math
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import ZentrixLib as zl
from corpus_paths import corpus_dir
from interrupted_child import interruptible, interrupted_by_timer

HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[3] q;\n'
IMPORT_FAILURE = "Error importing OpenQASM 3 source file."


def instructions(circuit):
    """The circuit's instructions as the lines of its QASM text after the declarations."""
    return [line for line in circuit.qasm().splitlines()
            if line and not re.match(r"^(OPENQASM|include|qreg|creg)\b", line)]


def model(build):
    circuit = zl.QuantumCircuit(3, 0)
    build(circuit)
    return instructions(circuit)


def _if_chain(c):
    for a in range(4):
        if a == 0:
            c.x(0)
        elif a == 1:
            c.y(1)
        elif a == 2:
            c.z(2)
        else:
            c.h(0)


def _switch(c):
    for v in (0, 1, 2, 3, 7):
        if v in (1, 3):
            c.x(0)
        elif v == 2:
            c.y(1)
        else:
            c.h(2)


def _loops(c):
    for i in range(6, -1, -2):
        c.rz(i * 0.25, 0)
    for i in range(-3, 4):  # a range's bounds count back from its last index
        c.rx(i / 10, 1)
    for v in (0.5, -1.0, 2.0):
        c.ry(v, 2)
    arr = [3, 1, 4, 1, 5]
    for index in (4, 0, 2):
        c.p(arr[index] / 10, 0)


def _while_break_continue(c):
    n = 0
    while True:
        n += 1
        if n % 2 == 0:
            continue
        if n > 7:
            break
        for j in range(3):
            if j == n % 3:
                break
            c.cx(j, (j + 1) % 3)
        c.rz(n / 8, 2)


def _subroutines(c):
    def layer(theta, a, b):
        c.rx(theta, a)
        c.cx(a, b)
        return 2 * theta
    t = 0.1
    for _ in range(3):
        t = layer(t, 0, 1)
    c.ry(t, 2)
    values = [0.3, 0.7]
    values = [v + 1 for v in values]
    for v in values:
        c.rz(v, 2)


def _recursion(c):
    def down(n):
        if n > 0:
            c.x(n % 3)
            return down(n - 1) + 1
        return 0
    c.rz(down(5) / 10, 0)


PROGRAMS = [
    ("if / else-if / else", """
        for int a in [0:3] {
          if (a == 0) { x q[0]; } else if (a == 1) y q[1]; else if (a == 2) { z q[2]; } else { h q[0]; }
        }""", _if_chain),
    ("switch with several values per case and a default", """
        for int v in {0, 1, 2, 3, 7} {
          switch (v) { case 1, 3 { x q[0]; } case 2 { y q[1]; } default { h q[2]; } }
        }""", _switch),
    ("for over ranges, sets and arrays", """
        for int i in [6:-2:0] { rz(i * 0.25) q[0]; }
        for int i in [-3:3] { rx(i / 10.0) q[1]; }
        for int i in [-3:3] { rx((i - 4) / 10.0) q[1]; }
        for float[64] v in {0.5, -1.0, 2.0} ry(v) q[2];
        array[int[32], 5] arr = {3, 1, 4, 1, 5};
        for int k in arr[{4, 0, 2}] { p(k / 10.0) q[0]; }""", None),
    ("while with break and continue, nested loops", """
        int n = 0;
        while (true) {
          n += 1;
          if (n % 2 == 0) { continue; }
          if (n > 7) { break; }
          for int j in [0:2] { if (j == mod(n, 3)) { break; } int k = mod(j + 1, 3); cx q[j], q[k]; }
          rz(n / 8.0) q[2];
        }""", _while_break_continue),
    ("def with scalar, qubit and mutable array arguments", """
        def layer(float[64] theta, qubit a, qubit b) -> float[64] { rx(theta) a; cx a, b; return 2 * theta; }
        def bump(mutable array[float[64], #dim = 1] v) { for int i in [0:sizeof(v) - 1] { v[i] += 1; } }
        float[64] angle0 = 0.1;
        for int k in [0:2] { angle0 = layer(angle0, q[0], q[1]); }
        ry(angle0) q[2];
        array[float[64], 2] values = {0.3, 0.7};
        bump(values);
        for float[64] v in values { rz(v) q[2]; }""", _subroutines),
    ("recursion through an if block and an expression", """
        def down(int n) -> int { int acc = 0; if (n > 0) { int w = mod(n, 3); x q[w]; acc = down(n - 1) + 1; } return acc; }
        rz(down(5) / 10.0) q[0];""", _recursion),
]


def _ranges_and_arrays(c):
    for i in range(6, -1, -2):
        c.rz(i * 0.25, 0)
    # A loop range is the integers it names: [-3:3] runs -3 to 3.
    for i in range(-3, 4):
        c.rx(i / 10, 1)
    for i in range(-3, 4):
        c.rx((i - 4) / 10, 1)
    for v in (0.5, -1.0, 2.0):
        c.ry(v, 2)
    arr = [3, 1, 4, 1, 5]
    for index in (4, 0, 2):
        c.p(arr[index] / 10, 0)


PROGRAMS[2] = PROGRAMS[2][:2] + (_ranges_and_arrays,)
@pytest.mark.parametrize("program, build", [pytest.param(p, b, id=n) for n, p, b in PROGRAMS])
def test_programs_give_the_instructions_of_their_python_model(program, build):
    circuit = zl.OpenQASM().loads(HEADER + textwrap.dedent(program))
    assert instructions(circuit) == model(build)


def rz_angles(program):
    circuit = zl.OpenQASM().loads(HEADER + program)
    # The writer spells multiples of pi as such ("pi", "pi/2").
    texts = [re.match(r"rz\((.*)\) q\[0\];", line).group(1) for line in instructions(circuit) if line.startswith("rz")]
    return [eval(text, {"pi": math.pi}) for text in texts]


@pytest.mark.parametrize("return_type, value, expected", [
    ("int", "-7 / 2", -3.0), ("uint", "5.9", 5.0), ("float[32]", "0.1", float(np.float32(0.1))),
    ("float[64]", "0.1", 0.1), ("bool", "5", 1.0), ("angle", "pi", math.pi), ("bit", '"10"', 2.0),
    ("complex[float[64]]", "2 + 3im", 2.0), ("complex[float[32]]", "0.1 + 3im", float(np.float32(0.1))),
])
def test_returns_of_every_type(return_type, value, expected):
    program = f"def f() -> {return_type} {{ return {value}; }}\nrz(f()) q[0];\n"
    assert rz_angles(program) == [expected]


def test_arguments_of_every_scalar_type():
    program = textwrap.dedent("""
        def f(bit bv, uint un, bool flag, angle ang, complex[float[64]] cv, float[32] fw) {
          rz(bv) q[0]; rz(un) q[0]; if (flag) { rz(ang) q[0]; } rz(real(cv) + imag(cv)) q[0]; rz(fw) q[0];
        }
        f(2, 7.9, 1 == 1, pi / 2, 1 + 2im, 0.1);
        f(256, 1, false, 0, 0, 0);
        """)
    # An integer passed as a bit is set when nonzero (C99's conversion to bool): 2 and 256 both read as set.
    assert rz_angles(program) == [1.0, 7.0, math.pi / 2, 3.0, float(np.float32(0.1)), 1.0, 1.0, 0.0, 0.0]


def test_a_subroutine_defined_in_an_included_file_appends_its_own_gates(tmp_path):
    included = tmp_path / "flips.inc"
    included.write_text("def flip(qubit tgt, float[64] a) -> float[64] {\n  x tgt;\n  rz(a) tgt;\n  return 2 * a;\n}\n")
    program = HEADER + f'include "{included}";\nfloat[64] b = flip(q[1], 0.25);\nflip(q[2], b);\nh q[0];\n'
    expected = model(lambda c: (c.x(1), c.rz(0.25, 1), c.x(2), c.rz(0.5, 2), c.h(0)))
    assert instructions(zl.OpenQASM().loads(program)) == expected


def test_end_box_and_blocks():
    circuit = zl.OpenQASM().loads(HEADER + "box [20ns] { x q[0]; { y q[1]; } }\nfor int i in [0:9] { if (i == 2) { end; } h q[i]; }\nz q[0];\n")
    assert instructions(circuit) == model(lambda c: (c.x(0), c.y(1), c.h(0), c.h(1)))


def test_a_constant_in_a_loop_body_reads_the_current_pass():
    program = HEADER + "for int i in [0:3] { const int k = i; array[float[64], 1] a = {i / 2.0}; rz(k + a[0]) q[0]; }\n"
    reader = zl.OpenQASM()
    first, second = reader.loads(program), reader.loads(program)
    expected = model(lambda c: [c.rz(k + k / 2, 0) for k in range(4)])
    assert instructions(first) == expected and instructions(second) == expected


def _passes(values, step):
    acc = 0
    for i in values:
        acc = acc * 4 + step(i)
    return acc


# Every pass starts from the loop's next value, whatever the previous pass
# assigned to the variable or declared beside it.
@pytest.mark.parametrize("loop, body, expected", [
    ("for int i in [0:2]", "i = i * 2; acc = acc * 4 + i;", _passes(range(3), lambda i: i * 2)),
    ("for int i in {2, 0, 1}", "i = i + 1; acc = acc * 4 + i;", _passes([2, 0, 1], lambda i: i + 1)),
    ("for uint[2] i in [1:5]", "acc = acc * 4 + i;", _passes([1, 2, 3, 0, 1], lambda i: i)),
    ("for int i in [0:2]", "int j = i + 1; i = j * 3; acc = acc * 4 + i;", _passes(range(3), lambda i: (i + 1) * 3)),
])
def test_each_pass_sees_the_loops_own_value(loop, body, expected):
    program = f"int acc = 0;\n{loop} {{ {body} }}\nrz(acc / 1000.0) q[0];\n"
    assert rz_angles(program) == [pytest.approx(expected / 1000.0)]


def test_a_loop_variable_measured_into_is_read_again_on_the_next_pass():
    # The circuit keeps the measured bit; the next pass reads the loop's next
    # bit, not the measurement that the circuit alone cannot give.
    program = ('bit[3] r = "110";\nint acc = 0;\n'
               "for bit b in r { acc = acc * 2 + b; b = measure q[0]; }\nrz(acc / 10.0) q[0];\n")
    expected = 0
    for bit in reversed("110"):  # r[0] is the rightmost character
        expected = expected * 2 + int(bit)
    assert rz_angles(program) == [pytest.approx(expected / 10)]


def test_the_adder_gives_sixteen_in_every_shot():
    circuit = zl.OpenQASM().load(str(corpus_dir() / "openqasm3-examples" / "adder.qasm"))
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert backend.run(circuit, shots=20).result().get_counts() == {"10000": 20}


def error_code_of(program, capsys):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads(HEADER + program)
    found = re.search(r"Error E(\d+): ", capsys.readouterr().out)
    assert found
    return int(found.group(1))


@pytest.mark.parametrize("program, code", [
    ("while (1) x q[0];", 8),
    ("if 1 { x q[0]; }", 4),
    ("{ x q[0];", 6),
    ("switch (1) { case 1.9, 1 { } }", 42),
    ("switch (1) { case 1 { } case 1 { } }", 63),
    ("switch (1) { default { } default { } }", 61),
    ("switch (1) { case { } }", 62),
    ("for int i in [0:1] { switch (i) { case 0 { continue; } } }", 104),
    ("for int i in [0:1] { box { continue; } }", 104),
    ("for bit b in [0:1] { }", 42),
    ("for int i of [0:1] { }", 60),
    ("for int i in [0:1] { return; }", 71),
    ("continue;", 76),
    ("def f() { } def f() { }", 2),
    ("def f(int a, int a) { }", 2),
    ("def f(readonly int a) { }", 65),
    ("def f(array[int, #dim = 0] a) { }", 66),
    ("def f(array[int, #dim = 65] a) { }", 12),
    ("def f(array[int, #dim = 10000000000] a) { }", 12),
    ("def f(qubit[-1] a) { }", 12),
    ("def f(int a) x q[0];", 8),
    ("def f(int a) -> int { } def g() x q[0] { }", 8),
    ("def f(int a) -> int { } f(1);", 72),
    ("def f(int a) { } f();", 70),
    ("def f(int a) { } f 1, 2;", 25),
    ("def f(int a) { } f(1, 2);", 25),
    ("def f(int a) { } f(1;", 7),
    ("def f() { } f(1);", 25),
    ("def f(int a) { } f );", 79),
    ("def f() { break; } f();", 105),
    ("def f() { continue; } f();", 104),
    ("def f() { return 1; } f();", 9),
    ("def f() { if (1) { return; } } f();", 71),
    # Only directly in the body, whatever follows it.
    ("def f(int k) -> int { if (k > 0) { return 2; } return 3; } int r = f(1);", 71),
    ("def f(int k) -> int { for int i in [0:1] { return i; } return 3; }", 71),
    ("def f(int a) { a = 2; } f(1);", 56),
    ("def f(qubit[2] a) { } f(q[0]);", 50),
    ("def f(array[int, 2] a) { } f(nothing);", 18),
    ("def f() { } int f = 1;", 108),
    ("const int k = 1; for int i in [0:1] { const int k = i; }", 2),
    ("def f(int n) -> int { return f(n + 1); } int val = f(0);", 48),
    ("def f(int n) { f(n + 1); } f(0);", 48),
    ("bit[2] c; def f() -> bit { return measure q[0:1]; } c = f();", 83),
    ("def 1() { }", 1),
    ("def f(int a) { } int v = f(1);", 72),
    ("def f(array int, 2] a) { }", 10),
    ("def f(array[int 2] a) { }", 43),
    ("def f(array[int, # 2] a) { }", 68),
    ("def f(array[int, #dim 2] a) { }", 53),
    ("def f(array[int, 2 a) { }", 43),
    ("def f(int a b) { }", 7),
    ("def f(qubit a) { } f(nothing);", 18),
    ("def f() -> bit { return measure nothing; } bit b = f();", 29),
    ("switch (1 2) { }", 7),
    ("switch (1) case 1 { }", 8),
    ("switch (1) { x q[0]; }", 51),
    ("while 1 { }", 4),
    ("while (1 2) { }", 7),
    ("int k = 0; while (k < 1) { k += 1; ", 6),
    ("for q i in [0:1] { }", 18),
    ("for int[x] i in [0:1] { }", 42),
    ("for int[99999999999] i in [0:1] { }", 18),
    ("for int[32 i in [0:1] { }", 11),
    ("for complex i in {1} { }", 10),
    ("for complex[int] i in {1} { }", 46),
    ("for int 1 in [0:1] { }", 22),
    ("for int i in 5 { }", 22),
    ("for int i in nothing { }", 18),
    ("for int i in {1; 2} { }", 18),
])
def test_error_codes(program, code, capsys):
    assert error_code_of(program, capsys) == code


def test_a_measured_return_under_loads_gives_the_e83_report(capsys):
    program = "def f() -> bit { return measure q[0:1]; }\nbit[2] d = f();\n"
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads(HEADER + program)
    report = capsys.readouterr().out.splitlines()
    assert report[0] == (
        "Error E83: This circuit can't be run using the 'OpenQASM.load' or 'OpenQASM.loads' methods or using "
        "'QuantumCircuit.from_qasm_file' or 'QuantumCircuit.from_qasm_str' methods. Use 'BackendV2:run' instead. "
        "Found in line: 4 at character position 39 in the code.")
    assert report[2] == "def f() -> bit { return measure q[0:1]; }"


def test_nesting_beyond_the_limit_fails_with_e48(capsys):
    assert error_code_of("{" * 300 + "}" * 300, capsys) == 48
    deep_if = "if (1) " * 300 + "x q[0];"
    assert error_code_of(deep_if, capsys) == 48


def test_a_long_else_if_chain_runs():
    chain = "int v = 4999;\n" + "".join(f"if (v == {i}) x q[0]; else " for i in range(5000)) + "y q[0];\n"
    assert instructions(zl.OpenQASM().loads(HEADER + chain)) == model(lambda c: c.x(0))


def test_an_endless_loop_is_interrupted_and_the_reader_stays_usable():
    script = textwrap.dedent("""
        import ZentrixLib as zl
        reader = zl.OpenQASM()
        interrupt_main_after(0.3)
        try:
            reader.loads('OPENQASM 3.0; include "stdgates.inc"; qubit q; while (true) { x q; }')
        except KeyboardInterrupt:
            print("interrupted", *since_interrupt())
        lines = reader.loads('OPENQASM 3.0; include "stdgates.inc"; qubit q; h q;').qasm().splitlines()
        print([line for line in lines if line.endswith("q[0];")])
    """)
    out = subprocess.run([sys.executable, "-c", interrupted_by_timer(script)], capture_output=True, text=True,
                         timeout=300)
    outcome = out.stdout.split()
    assert outcome[:1] == ["interrupted"] and outcome[3:] == ["['h", "q[0];']"], out.stdout + out.stderr
    seconds, reading_cpu = map(float, outcome[1:3])
    # A second of the reading thread's CPU; on the wall, room for a machine at four times
    # its cores' load.
    assert reading_cpu < 1.0 and seconds < 4.0, (seconds, reading_cpu)


def test_a_second_load_on_a_busy_reader_is_refused():
    # The interrupt check lets other threads run during a load; a second load
    # on the same reader from such a thread must not run beside the first.
    script = textwrap.dedent("""
        import _thread, threading, time
        import ZentrixLib as zl
        reader = zl.OpenQASM()
        seen = []
        def meddle():
            time.sleep(0.2)
            try:
                reader.loads('OPENQASM 3.0; qubit q;')
            except RuntimeError as error:
                seen.append(str(error))
            _thread.interrupt_main()
        threading.Thread(target=meddle).start()
        try:
            reader.loads('OPENQASM 3.0; include "stdgates.inc"; qubit q; while (true) { x q; }')
        except KeyboardInterrupt:
            print(seen)
    """)
    out = subprocess.run([sys.executable, "-c", interruptible(script)], capture_output=True, text=True, timeout=60)
    assert out.stdout.strip() == "['This OpenQASM reader is already loading a program.']", out.stdout + out.stderr


# ---- Against Qiskit's importer and Aer: for loops over ranges whose body does
# not read the loop variable (what qiskit.qasm3 reads), unrolled by us and run
# as a for_loop by Aer.

AER_PROGRAMS = [
    "for int i in [0:2] { h q[0]; cx q[0], q[1]; rz(0.3) q[1]; }",
    "for int i in [4:-2:0] { rx(0.7) q[2]; cz q[2], q[0]; }\nfor int i in [1:3] { ry(0.2) q[1]; }",
    "h q[1];\nfor int i in [0:1] { for int j in [3:-1:1] { crx(0.4) q[1], q[2]; t q[0]; } sx q[1]; }",
]


@pytest.mark.parametrize("body", AER_PROGRAMS)
def test_for_loops_give_the_state_aer_computes_for_qiskits_import(body):
    import numpy as np
    import qiskit
    from qiskit import qasm3
    from qiskit_aer import AerSimulator

    text = HEADER + body + "\n"
    reference = qasm3.loads(text)
    reference.save_statevector()
    simulator = AerSimulator(method="statevector")
    expected = np.asarray(simulator.run(qiskit.transpile(reference, simulator)).result().get_statevector())
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    ours = zl.OpenQASM().loads(text)
    job = backend.run(ours, shots=1, precision="double", performance="HIGHESTACCURACY")
    state = np.asarray(job.result().get_statevector())
    assert abs(abs(np.vdot(state, expected)) - 1) < 1e-9


@pytest.mark.parametrize("block", ["if (true) { bit b; b = measure q[0]; }", "{ bit b; b = measure q[0]; }",
                                   "def m(qubit a) { bit r; r = measure a; }\nm(q[0]);"])
def test_a_measurement_into_a_local_bit_keeps_its_collapse(block):
    # h, measure, h: the collapse makes the last measurement a fair coin; without it h h is the identity.
    from qiskit import QuantumCircuit, transpile
    from qiskit_aer import AerSimulator

    shots = 4000
    ours = zl.OpenQASM().loads(HEADER + "bit c;\nh q[0];\n" + block + "\nh q[0];\nc = measure q[0];\n")
    assert ours.count_ops().get("measure") == 2
    counts = zl.ZentrixProvider().get_backend("cedar_zentrix").run(ours, shots=shots).result().get_counts()
    # The register c is the first declared: the rightmost character of each key.
    ours_ones = sum(n for key, n in counts.items() if key.replace(" ", "")[-1] == "1") / shots
    reference = QuantumCircuit(1, 2)
    reference.h(0)
    reference.measure(0, 1)
    reference.h(0)
    reference.measure(0, 0)
    simulator = AerSimulator()
    aer = simulator.run(transpile(reference, simulator), shots=shots, seed_simulator=7).result().get_counts()
    aer_ones = sum(n for key, n in aer.items() if key[-1] == "1") / shots
    assert abs(ours_ones - aer_ones) < 4 * math.sqrt(0.5 / shots)
