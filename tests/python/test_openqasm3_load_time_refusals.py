"""OpenQASM 3 programs the language rules out are refused at load, wherever the
fault stands: at the top level, in a branch never taken, in a subroutine or a
gate never called; each with its numbered error at the offending token. The
same shapes holding valid statements still load, timing forms included."""
import re
from typing import NamedTuple

import pytest

import ZentrixLib as zl

HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit a;\nqubit b;\narray[int, 2] vals;\n'

# Where a statement stands; {} is the statement. The subroutine and the gate take
# the two qubits as arguments, so one statement fits every place.
PLACES = {
    "top level": "{}",
    "untaken branch": "if (false) {{\n{}\n}}",
    "uncalled subroutine": "def unused(qubit a, qubit b, readonly array[int, 2] arr) {{\n{}\n}}",
    "called subroutine": "def used(qubit a, qubit b, readonly array[int, 2] arr) {{\n{}\n}}\nused(a, b, vals);",
    "uncalled gate": "gate g(p) a, b {{\n{}\n}}",
    "called gate": "gate g(p) a, b {{\n{}\n}}\ng(0.5) a, b;",
    "case block": "switch (1) {{\ncase 1 {{\n{}\n}}\n}}",
}
CLASSICAL = ("top level", "untaken branch", "uncalled subroutine")
UNRUN = ("untaken branch", "uncalled subroutine")
GATE = ("called gate", "uncalled gate")
EVERYWHERE = CLASSICAL + GATE
NESTED = ("untaken branch", "uncalled subroutine", "case block")
RUN = ("top level", "called subroutine", "called gate", "case block")

# The refusal points at the token that follows this mark in the statement.
AT = "\u2038"


class Fault(NamedTuple):
    name: str
    statement: str
    code: int
    places: tuple
    before: str = ""  # global declarations ahead of the place
    after: str = ""  # statements after the place


FAULTS = [
    # ---- Names: every name is declared before it is used.
    Fault("undeclared variable assigned", f"{AT}undeclared_v = 1;", 1, CLASSICAL),
    Fault("undeclared name in an expression", f"int v = {AT}undeclared_n + 1;", 18, CLASSICAL),
    Fault("undeclared name in a gate parameter", f"rx({AT}theta) a;", 18, EVERYWHERE),
    Fault("unknown gate", f"{AT}nogate a;", 1, CLASSICAL),
    Fault("undeclared subroutine", f"{AT}undefined_f(1);", 69, CLASSICAL),
    Fault("too many subroutine arguments", f"{AT}one(1, 2);", 25, CLASSICAL, before="def one(int k) { }"),
    Fault("gate used before its definition", f"{AT}late a;", 24, EVERYWHERE, after="gate late c { x c; }"),
    Fault("incomplete expression", f"int v;\nv = 1 + {AT};", 42, CLASSICAL),
    # Subroutines and gates see the global constants, not the global variables.
    Fault("global variable in a subroutine", f"float w = {AT}glob;", 18, ("called subroutine", "uncalled subroutine"),
          before="float glob = 1;"),
    Fault("global variable in a gate", f"U({AT}glob, 0, 0) a;", 18, GATE, before="float glob = 1;"),
    Fault("global input in a gate", f"U({AT}xin, 0, 0) a;", 18, GATE, before="input float xin;"),

    # ---- A gate body holds gate calls on its own arguments only.
    Fault("continue in a gate body", f"{AT}continue;", 76, GATE),
    Fault("return in a gate body", f"{AT}return;", 71, GATE),
    Fault("assignment in a gate body", f"{AT}n = 1;", 1, GATE, before="int n;"),
    Fault("declaration in a gate body", f"{AT}int k;", 22, GATE),
    Fault("measurement in a gate body", f"{AT}measure a;", 22, GATE),
    Fault("parameter used as a gate", f"{AT}p a;", 27, GATE),
    Fault("indexed gate argument", f"U(0, 0, 0) a{AT}[0];", 1, GATE),
    Fault("gate calling itself", f"{AT}g(p) a;", 22, GATE),

    # ---- The built-in constants are not declared again.
    Fault("pi as a constant", f"const int {AT}pi = 3;", 40, ("top level",)),
    Fault("tau as a variable", f"float {AT}tau = 1;", 40, ("top level",)),
    Fault("pi as a subroutine", f"def {AT}pi(qubit c) {{ }}", 1, ("top level",)),
    Fault("pi as a qubit", f"qubit {AT}pi;", 40, ("top level",)),
    Fault("euler as an input", f"input float {AT}euler;", 40, ("top level",)),

    # ---- Operands: distinct qubits, registers of one size, indices within their register.
    Fault("one qubit twice", f"{AT}cx a, a;", 87, EVERYWHERE),
    # Through modifiers the qubits are known where the call runs.
    Fault("one qubit twice under ctrl of swap", f"{AT}ctrl @ swap a, a, b;", 87, RUN),
    Fault("one qubit twice under ctrl of id", f"{AT}ctrl @ id a, a;", 87, RUN),
    Fault("one qubit twice under ctrl of U", f"{AT}ctrl @ U(1, 2, 3) a, a;", 87, RUN),
    Fault("one qubit twice under inv and ctrl", f"{AT}inv @ ctrl @ s b, b;", 87, RUN),
    Fault("one qubit twice under negctrl, pow and inv", f"{AT}negctrl @ pow(1) @ inv @ u1(18) a, a;", 87, RUN),
    Fault("registers of different sizes", f"{AT}cx two, three;", 73, ("top level", "untaken branch"),
          before="qubit[2] two;\nqubit[3] three;"),
    Fault("qubit index out of range", f"h two[{AT}5];", 41, ("top level", "untaken branch"), before="qubit[2] two;"),
    Fault("bit index out of range", f"bit[2] bits;\nbits[{AT}5] = 1;", 41, CLASSICAL),

    # ---- Sizes, widths and control counts are constants.
    Fault("run-time qubit register size", f"qubit[{AT}n] r;", 12, ("top level",), before="int[32] n = 2;"),
    Fault("run-time bit register size", f"int size = 2;\nbit[{AT}size] c;", 12, CLASSICAL),
    Fault("run-time width", f"int n = 2;\nint[{AT}n] w;", 12, CLASSICAL),
    Fault("run-time array size", f"array[int, {AT}n] arr;", 12, ("top level",), before="int n = 2;"),
    Fault("run-time control count", f"int n = 1;\nctrl({AT}n) @ x a, b;", 12, CLASSICAL),
    Fault("constant from a run-time value", f"uint u = 1;\nconst int[16] k = int[16]({AT}u);", 18, CLASSICAL),

    # ---- Gates, subroutines, qubits and arrays are declared at the global level only.
    Fault("gate in a block", f"{AT}gate inner c {{ x c; }}", 76, NESTED),
    Fault("subroutine in a block", f"{AT}def inner() {{ }}", 76, NESTED),
    Fault("qubit in a block", f"{AT}qubit r;", 76, NESTED),
    Fault("calibration grammar in a block", f'{AT}defcalgrammar "openpulse";', 103, NESTED),

    # ---- Types: only the casts the language allows.
    Fault("measurement into a float", f"float f = {AT}measure a;", 42, UNRUN),
    Fault("measurement assigned to a float", f"float f;\nf = {AT}measure a;", 42, CLASSICAL),
    Fault("measurement into an angle", f"angle an;\nan = {AT}measure a;", 42, UNRUN),
    Fault("int into an angle", f"int i = 2;\nangle an = {AT}i;", 42, CLASSICAL),
    Fault("switch on a float", f"switch ({AT}1.5) {{ case 1 {{ }} }}", 42, CLASSICAL),
    Fault("array argument of the wrong element type", f"takes({AT}fl);", 42, ("top level", "untaken branch"),
          before="def takes(readonly array[int[8], 2] arr) { }\narray[float[64], 2] fl;"),
    Fault("assignment to a constant", f"const int c = 1;\n{AT}c = 2;", 56, CLASSICAL),
    Fault("assignment to a readonly array", f"{AT}arr[0] = 1;", 56, ("called subroutine", "uncalled subroutine")),
    Fault("value returned without a return type", f"return {AT}1;", 9, ("called subroutine", "uncalled subroutine")),
    Fault("return in a block of the body", f"if (arr[0] > 0) {{ {AT}return; }}", 71,
          ("called subroutine", "uncalled subroutine")),
    Fault("angle scaled by an angle", f"angle[8] an = pi;\nangle[8] bn = pi;\nan *= {AT}bn;", 42, CLASSICAL),
    Fault("qubit as a value", f'int qv;\nqv = "0101" + {AT}a;', 77, CLASSICAL),
    # %= and **= are taken by no target.
    Fault("**= on an int", f"int pv = 1;\n{AT}pv **= 2;", 27, CLASSICAL),
    Fault("%= on an int", f"int mv = 7;\n{AT}mv %= 2;", 27, CLASSICAL),

    # ---- Syntax slips.
    Fault("#dim outside a subroutine parameter", f"array[uint[8], {AT}#dim=2] arr;", 19, CLASSICAL),
    Fault("inv with an argument", f"inv{AT}(1) @ x a;", 90, EVERYWHERE),
    Fault("loop without a body", f"for int i in {{ 1, 2, 3 }}{AT};", 8, CLASSICAL),
    Fault("branch without a body", f"int c = 1;\nif (c) x a;\nelse {AT}if (c);", 22, CLASSICAL),

    # ---- Timing: durations carry a unit, and only some arithmetic is defined on them.
    Fault("delay without a unit", f"delay[{AT}2] a;", 42, EVERYWHERE),
    Fault("box without a unit", f"box[{AT}2] {{ x a; }}", 42, CLASSICAL),
    Fault("duration without a unit", f"duration d = {AT}2;", 42, CLASSICAL),
    Fault("stretch with a value", f"stretch s {AT}= 20ns;", 9, CLASSICAL),
    Fault("duration times duration", f"duration d = 10ns {AT}* 2ns;", 42, CLASSICAL),
    Fault("duration plus a number", f"duration d = 10ns {AT}+ 1;", 42, CLASSICAL),
    Fault("number over a duration", f"const duration d = 1 {AT}/ (2 * 10ns);", 42, CLASSICAL),
    Fault("delay by an int variable", f"int n = 1;\ndelay[{AT}n] a;", 42, CLASSICAL),
    Fault("negative delay", f"delay[{AT}-22ns] a;", 23, CLASSICAL),
    Fault("delay on a bit", f"bit db;\ndelay[5dt] {AT}db;", 29, CLASSICAL),
]

INPUTS = [{"param": "xin", "values": ["0.5"]}]


def program_and_position(fault, place):
    body = PLACES[place].format(fault.statement)
    program = HEADER + "\n".join(part for part in (fault.before, body, fault.after) if part) + "\n"
    mark = program.index(AT)
    line = program.count("\n", 0, mark) + 1
    column = mark - program.rfind("\n", 0, mark)
    return program.replace(AT, ""), line, column


def report(program):
    """Code, line and the column of the caret of the refusal."""
    with pytest.raises(RuntimeError) as error:
        zl.OpenQASM().loads(program, inputs=INPUTS)
    lines = str(error.value).split("\n")
    found = re.search(r"Error E(\d+): .* Found in line: (\d+) ", lines[1])
    assert found and lines[3].strip() == "^", str(error.value)
    return (*map(int, found.groups()), lines[3].index("^") + 1)


def cases():
    return [pytest.param(fault, place, id=f"{fault.name} | {place}") for fault in FAULTS for place in fault.places]


@pytest.mark.parametrize("fault, place", cases())
def test_a_fault_is_refused_at_load_at_its_token_wherever_it_stands(fault, place):
    program, line, column = program_and_position(fault, place)
    code, got_line, got_column = report(program)
    assert (code, got_line) == (fault.code, line), program
    # The caret stands at the token or at the character before it.
    assert got_column in (column, column - 1), program


def controlled_x():
    source = zl.QuantumCircuit(1)
    source.x(0)
    return source.control(1)


# The circuit's own methods refuse those gates as the reader does.
@pytest.mark.parametrize("build", [
    lambda c: c.cswap(0, 0, 1),
    lambda c: c.cu(1, 2, 3, 0, 0, 0),
    lambda c: c.csdg(2, 2),
    lambda c: c.cu1(-18, 0, 0),
    lambda c: c.compose(controlled_x(), qubits=[0, 0]),
], ids=["cswap", "cu", "csdg", "cu1", "controlled circuit"])
def test_the_circuit_methods_refuse_one_qubit_twice_too(build):
    circuit = zl.QuantumCircuit(3, 0)
    with pytest.raises(RuntimeError):
        build(circuit)
    assert circuit.size() == 0


# ---- The same shapes with valid statements load, and dead code adds nothing.

VALID = [
    ("x a;\ncx a, b;", EVERYWHERE),
    ("int first = arr[0];\nint[8] n = 2;\nn = n + first;", ("called subroutine", "uncalled subroutine")),
    ("int v = 1;\nv = v + 1;", CLASSICAL + ("case block",)),
    ("U(k, 0, 0) a;", EVERYWHERE),  # a global constant is seen everywhere
    ("rx(pi / 2) a;\nrz(tau + euler) b;", EVERYWHERE),
    ("float f = 1.5;\nangle an = f;\nint[2] i = 1;\nbit[2] c = i;", CLASSICAL),
    ("const int n = 2;\nint[n] w;\nctrl(n - 1) @ x a, b;", CLASSICAL),
    ("bit c = measure a;\nbool m = c;", UNRUN),
    ("for int i in { 1, 2, 3 } { x a; }", CLASSICAL),
    ("inv @ pow(2) @ s a;", EVERYWHERE),
    ("let both = a;", CLASSICAL),
]


@pytest.mark.parametrize("statement, places", VALID, ids=[v[0].split("\n")[0] for v in VALID])
def test_valid_statements_of_the_same_shapes_load(statement, places):
    for place in places:
        program = HEADER + "const float k = 0.25;\n" + PLACES[place].format(statement) + "\n"
        assert zl.OpenQASM().loads(program).num_qubits == 2, program


def circuit_text(program):
    return zl.OpenQASM().loads(HEADER + program).qasm()


@pytest.mark.parametrize("dead", [
    "if (false) { x a; int v = 1; }",
    "def unused(qubit c) { h c; }",
    "gate unused c { h c; }",
    "switch (2) { case 1 { x a; } }",
])
def test_code_that_never_runs_adds_nothing_to_the_circuit(dead):
    assert circuit_text(f"h a;\n{dead}\ncx a, b;\n") == circuit_text("h a;\ncx a, b;\n")


# Timing is passed over: valid timing forms load and leave the circuit as it is without them.
@pytest.mark.parametrize("timing", [
    "delay[100ns] a;",
    "delay[1us] a, b;",
    "duration d = 10ns * 2;",
    "duration d = 2 * 10ns + 1us;",
    "duration d = 500ns;\nduration e = d - 100ns;",
    "stretch s;",
    "const duration c = 5dt;",
    "duration d = 500ns;\nfloat r = 1;\ndelay[d / 2 + -d * r] a;",  # names are not judged here
    "stretch g;\ndelay[2 * g] a;",
    "duration d = -0.5 * durationof({x a;}) + 1us;\ndelay[d] a;",
    "box[100ns] { x a; }",
    "box { x a; }",
])
def test_valid_timing_forms_load_and_leave_the_circuit_unchanged(timing):
    # A box runs its body; everything else in timing adds nothing.
    expected = "x a;\n" if timing.startswith("box") else ""
    assert circuit_text(f"h a;\n{timing}\ncx a, b;\n") == circuit_text(f"h a;\n{expected}cx a, b;\n")
