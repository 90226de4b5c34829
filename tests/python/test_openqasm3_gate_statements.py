"""OpenQASM 3 gate statements through OpenQASM.loads: the circuits' states against
Qiskit's own OpenQASM 3 importer, Qiskit's gate classes and qasm3.dumps texts."""
import io
import contextlib
import math
import random
import re
from fractions import Fraction

import numpy as np
import pytest
import qiskit
from qiskit import qasm3
from qiskit.circuit import library
from qiskit.quantum_info import Statevector

import ZentrixLib as zl
from corpus_paths import corpus_dir

HEADER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n'
IMPORT_FAILURE = "Error importing OpenQASM 3 source file."


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


def our_state(backend, circuit):
    circuit.remove_final_measurements(True)
    job = backend.run(circuit, shots=1, precision="double", performance="HIGHESTACCURACY")
    return np.asarray(job.result().get_statevector())


def loads_state(backend, text):
    return our_state(backend, zl.OpenQASM().loads(text))


def qiskit_state(circuit):
    return Statevector(circuit.remove_final_measurements(inplace=False)).data


def assert_same_state(ours, theirs, what=""):
    assert ours.shape == theirs.shape, what
    assert abs(np.vdot(theirs, ours)) == pytest.approx(1.0, abs=1e-6), what


def product_layer(register, size, seed):
    """rx and rz of random angles on every qubit, so that no gate acts on a basis state."""
    rng = random.Random(seed)
    return "".join(f"rx({rng.uniform(0, 3):.6f}) {register}[{k}];\nrz({rng.uniform(0, 3):.6f}) {register}[{k}];\n"
                   for k in range(size))


def error_code_of(text, capsys):
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().loads(text)
    found = re.search(r"Error E(\d+): ", capsys.readouterr().out)
    assert found
    return int(found.group(1))


# ---- Programs Qiskit's importer reads: the same text gives the same state.

USER_GATES = """gate inner(a1, a2) x0 { rx(a1 * 2) x0; rz(a2 - a1 / 3) x0; }
gate outer(b1) y0, y1 { inner(b1 + 1.0, b1 / 2 - 0.5) y0; cx y0, y1; inner(-b1, (b1 + 0.5) * 2) y1; }
"""

READ_BY_QISKIT = {
    "every stdgates gate": (3, """p(0.3) q[0]; x q[1]; y q[2]; z q[0]; h q[1]; s q[2]; sdg q[0]; t q[1]; tdg q[2];
sx q[0]; rx(0.4) q[1]; ry(0.5) q[2]; rz(0.6) q[0]; cx q[0], q[1]; cy q[1], q[2]; cz q[2], q[0];
cp(0.7) q[0], q[2]; crx(0.8) q[1], q[0]; cry(0.9) q[2], q[1]; crz(1.0) q[0], q[1]; ch q[1], q[2];
swap q[0], q[2]; ccx q[0], q[1], q[2]; cswap q[2], q[0], q[1]; cu(0.1, 0.2, 0.3, 0.4) q[0], q[2];
CX q[2], q[1]; phase(0.2) q[1]; cphase(0.3) q[1], q[0]; id q[2]; u1(0.4) q[0]; u2(0.5, 0.6) q[1];
u3(0.7, 0.8, 0.9) q[2]; U(0.3, 0.2, 0.1) q[0];"""),
    "registers, slices, sets, negative indices, broadcasting": (3, """qubit[4] rg;
h rg; cx q[0:1], rg[2:3]; x rg[{3, 0}]; rz(0.5) rg[-1]; cz q, rg[1:3]; swap q[-1], rg[-2]; crx(0.2) q[{2, 0}], rg[0:1];"""),
    "user gates, nested, with expressions": (3, USER_GATES + """outer(0.3) q[0], q[1];
outer(1.2) q[1:2], q[0:1]; inner(pi / 4, -(1.5 - pi) * 2) q;"""),
    "ctrl and negctrl on every controllable gate": (3, """ctrl @ x q[0], q[1]; ctrl @ y q[1], q[2];
ctrl @ z q[2], q[0]; ctrl @ h q[0], q[2]; ctrl @ p(0.4) q[1], q[0]; ctrl @ s q[2], q[1]; ctrl @ sdg q[0], q[1];
ctrl @ sx q[1], q[2]; ctrl @ t q[2], q[0]; ctrl @ rx(0.3) q[0], q[1]; ctrl @ ry(0.6) q[1], q[0];
ctrl @ rz(0.9) q[2], q[1]; ctrl @ u1(0.2) q[0], q[2]; ctrl @ u3(0.1, 0.2, 0.3) q[1], q[2];
negctrl @ x q[0], q[1]; negctrl @ h q[1], q[2]; negctrl @ rz(0.7) q[2], q[0]; negctrl @ u3(0.4, 0.5, 0.6) q[0], q[2];
negctrl @ ctrl @ x q[0], q[1], q[2]; ctrl(2) @ x q[2], q[1], q[0]; negctrl(2) @ x q[1], q[0], q[2];"""),
    "three and four controls": (5, """ctrl(3) @ x q[0], q[1], q[2], q[3]; negctrl @ ctrl(2) @ x q[4], q[0], q[1], q[2];
ctrl(4) @ x q[0], q[1], q[2], q[3], q[4]; ctrl @ negctrl @ ctrl @ negctrl @ x q[4], q[3], q[2], q[1], q[0];
ctrl @ x q[0:1], q[2:3];"""),
    "inv and pow": (3, USER_GATES + """inv @ s q[1]; inv @ t q; inv @ sx q[0]; inv @ rx(0.3) q[2];
inv @ u3(0.4, 0.9, 1.3) q[0]; inv @ u2(0.2, 0.7) q[1]; inv @ cu(0.1, 0.2, 0.3, 0.4) q[0], q[1];
inv @ crz(0.5) q[2], q[0]; inv @ outer(0.7) q[0], q[2]; pow(3) @ sx q[0]; pow(2) @ h q[1];
pow(2) @ outer(0.2) q[1], q[2]; pow(0) @ x q[0]; inv @ inv @ s q[2];"""),
    "let aliases": (4, """let al = q[0:1] ++ q[{3}]; h al; cx al[0], al[2]; rz(0.4) al[-1]; let b2 = al[1:2] ++ q[2:2];
ccx b2[0], b2[1], b2[2];"""),
}


@pytest.mark.parametrize("width, body", READ_BY_QISKIT.values(), ids=READ_BY_QISKIT.keys())
def test_the_state_of_qiskits_import(backend, width, body):
    text = HEADER + f"qubit[{width}] q;\n" + product_layer("q", width, 7) + body + "\n"
    assert_same_state(loads_state(backend, text), qiskit_state(qasm3.loads(text)))


def test_physical_qubits_address_the_circuits_qubits(backend):
    # Qiskit's importer refuses physical qubits beside a register: it reads the q[n] form.
    body = product_layer("q", 3, 3) + "h q[0]; cx q[0], q[2]; crx(0.3) q[2], q[1]; ctrl @ s q[1], q[0];\n"
    text = HEADER + "qubit[3] q;\n" + body
    physical = HEADER + "qubit[3] q;\n" + re.sub(r"q\[(\d)\]", r"$\1", body)
    assert "$2" in physical
    assert_same_state(loads_state(backend, physical), qiskit_state(qasm3.loads(text)))



def _program_gate_g():
    """gate g a, b { h a; cx a, b; ry(0.4) b; } as Qiskit builds it."""
    body = qiskit.QuantumCircuit(2, name="g")
    body.h(0)
    body.cx(0, 1)
    body.ry(0.4, 1)
    return body.to_gate()


# Gate calls made while another call's operands or expansion are worked out,
# with other operand counts: each call keeps its own qubits.
NESTED_CALLS = {
    "a subroutine's gates inside an operand's index": (
        "def pick() -> int { h q[2]; ccx q[2], q[0], q[1]; return 1; }\ncx q[0], q[pick()];",
        lambda c: (c.h(2), c.ccx(2, 0, 1), c.cx(0, 1))),
    "controlled and inverted program gates": (
        "gate g a, b { h a; cx a, b; ry(0.4) b; }\nctrl @ g q[0], q[1], q[2];\ninv @ ctrl @ g q[2], q[0], q[1];",
        lambda c: (c.append(_program_gate_g().control(1, annotated=False), [0, 1, 2]),
                   c.append(_program_gate_g().inverse().control(1, annotated=False), [2, 0, 1]))),
}


@pytest.mark.parametrize("body, build", NESTED_CALLS.values(), ids=NESTED_CALLS.keys())
def test_nested_gate_calls_keep_their_own_qubits(backend, body, build):
    layer = product_layer("q", 3, 5)
    reference = qasm3.loads(HEADER + "qubit[3] q;\n" + layer)
    build(reference)
    # Twice over: the second pass meets the working lists the first left behind.
    text = HEADER + "qubit[3] q;\n" + layer + body + "\n"
    for _ in range(2):
        assert_same_state(loads_state(backend, text), qiskit_state(reference))

# ---- Gates Qiskit's importer does not read: against Qiskit's gate classes.

def _c_t():
    return library.TGate().control(1)


OUTSIDE_STDGATES = [
    ("sxdg q[0];", library.SXdgGate(), [0]),
    ("r(0.3, 0.8) q[1];", library.RGate(0.3, 0.8), [1]),
    ("rv(0.3, -0.2, 0.5) q[2];", library.RVGate(0.3, -0.2, 0.5), [2]),
    ("u(0.4, 0.5, 0.6) q[0];", library.UGate(0.4, 0.5, 0.6), [0]),
    ("cu1(0.7) q[0], q[1];", library.CU1Gate(0.7), [0, 1]),
    ("cu3(0.1, 0.2, 0.3) q[1], q[2];", library.CU3Gate(0.1, 0.2, 0.3), [1, 2]),
    ("cs q[2], q[0];", library.CSGate(), [2, 0]),
    ("csdg q[0], q[2];", library.CSdgGate(), [0, 2]),
    ("csx q[1], q[0];", library.CSXGate(), [1, 0]),
    ("ct q[1], q[2];", _c_t(), [1, 2]),
    ("iswap q[0], q[1];", library.iSwapGate(), [0, 1]),
    ("dcx q[2], q[1];", library.DCXGate(), [2, 1]),
    ("ecr q[0], q[2];", library.ECRGate(), [0, 2]),
    ("rxx(0.3) q[0], q[1];", library.RXXGate(0.3), [0, 1]),
    ("ryy(0.4) q[1], q[2];", library.RYYGate(0.4), [1, 2]),
    ("rzz(0.5) q[2], q[0];", library.RZZGate(0.5), [2, 0]),
    ("rzx(0.6) q[0], q[2];", library.RZXGate(0.6), [0, 2]),
    ("rccx q[0], q[1], q[2];", library.RCCXGate(), [0, 1, 2]),
    ("c3x q[0], q[1], q[2], q[3];", library.C3XGate(), [0, 1, 2, 3]),
    ("c3sqrtx q[3], q[1], q[2], q[0];", library.C3SXGate(), [3, 1, 2, 0]),
    ("rc3x q[1], q[0], q[3], q[2];", library.RC3XGate(), [1, 0, 3, 2]),
    ("c4x q[0], q[1], q[2], q[3], q[4];", library.C4XGate(), [0, 1, 2, 3, 4]),
    ("ctrl @ u(0.4, 0.5, 0.6) q[1], q[0];", library.CUGate(0.4, 0.5, 0.6, 0), [1, 0]),
    ("inv @ rv(0.3, -0.2, 0.5) q[2];", library.RVGate(0.3, -0.2, 0.5).inverse(), [2]),
    ("inv @ cu3(0.1, 0.2, 0.3) q[1], q[2];", library.CU3Gate(0.1, 0.2, 0.3).inverse(), [1, 2]),
    ("inv @ csx q[1], q[0];", library.CSXGate().inverse(), [1, 0]),
    ("inv @ iswap q[0], q[1];", library.iSwapGate().inverse(), [0, 1]),
    ("inv @ dcx q[2], q[1];", library.DCXGate().inverse(), [2, 1]),
    ("inv @ r(0.3, 0.8) q[1];", library.RGate(0.3, 0.8).inverse(), [1]),
]


def test_gates_outside_stdgates_give_the_state_of_qiskits_gate_classes(backend):
    width = 5
    layer = product_layer("q", width, 11)
    reference = qasm3.loads(HEADER + f"qubit[{width}] q;\n" + layer)
    text = HEADER + f"qubit[{width}] q;\n" + layer
    for statement, gate, qubits in OUTSIDE_STDGATES:
        text += statement + "\n"
        reference.append(gate, qubits)
        assert_same_state(loads_state(backend, text), qiskit_state(reference), statement)


# ---- inv undoes every gate.

UNDONE = [
    "x q[0];", "h q[0];", "s q[0];", "sdg q[0];", "t q[0];", "tdg q[0];", "sx q[0];", "sxdg q[0];", "id q[0];",
    "p(0.3) q[0];", "u1(0.3) q[0];", "u0(0.3) q[0];", "rx(0.3) q[0];", "ry(0.4) q[0];", "rz(0.5) q[0];",
    "r(0.3, 0.4) q[0];", "u2(0.3, 0.4) q[0];", "rv(0.1, 0.2, 0.3) q[0];", "u(0.1, 0.2, 0.3) q[0];",
    "U(0.1, 0.2, 0.3) q[0];", "u3(0.1, 0.2, 0.3) q[0];",
    "cp(0.3) q[0], q[1];", "crx(0.3) q[0], q[1];", "cry(0.3) q[0], q[1];", "crz(0.3) q[0], q[1];",
    "cu1(0.3) q[0], q[1];", "rxx(0.3) q[0], q[1];", "ryy(0.3) q[0], q[1];", "rzx(0.3) q[0], q[1];",
    "rzz(0.3) q[0], q[1];", "cu3(0.1, 0.2, 0.3) q[0], q[1];", "cu(0.1, 0.2, 0.3, 0.4) q[0], q[1];",
    "cs q[0], q[1];", "csdg q[0], q[1];", "csx q[0], q[1];", "dcx q[0], q[1];", "iswap q[0], q[1];",
    "cx q[0], q[1];", "cy q[0], q[1];", "cz q[0], q[1];", "ch q[0], q[1];", "ecr q[0], q[1];", "swap q[0], q[1];",
    "ccx q[0], q[1], q[2];", "cswap q[0], q[1], q[2];", "rccx q[0], q[1], q[2];", "c3x q[0], q[1], q[2], q[3];",
    "c4x q[0], q[1], q[2], q[3], q[4];", "outer(0.7) q[0], q[1];", "inner(0.2, 0.9) q;",
    "outer(0.4) q[0:1], q[2:3];",
]


@pytest.mark.parametrize("statement", UNDONE)
def test_inv_gives_the_state_back(backend, statement):
    start = HEADER + USER_GATES + "qubit[5] q;\n" + product_layer("q", 5, 5)
    before = loads_state(backend, start)
    after = loads_state(backend, start + statement + "\ninv @ " + statement + "\n")
    assert_same_state(after, before, statement)


@pytest.mark.parametrize("statement", ["c3sqrtx q[0], q[1], q[2], q[3];", "rc3x q[0], q[1], q[2], q[3];"])
def test_gates_without_an_inverse_refuse_inv(statement, capsys):
    assert error_code_of(HEADER + "qubit[4] q;\ninv @ " + statement + "\n", capsys) == 95


# ---- Texts Qiskit writes.

# Qiskit gates whose names are gate keywords here (qasm3.dumps defines those outside stdgates.inc itself).
DUMPED_GATES = {
    **{name: (1, 0) for name in ["x", "y", "z", "h", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"]},
    **{name: (1, 1) for name in ["rx", "ry", "rz", "p"]},
    "u": (1, 3), "r": (1, 2), "rv": (1, 3), "u1": (1, 1), "u2": (1, 2), "u3": (1, 3),
    **{name: (2, 0) for name in ["cx", "cy", "cz", "ch", "cs", "csdg", "csx", "dcx", "ecr", "iswap", "swap"]},
    **{name: (2, 1) for name in ["cp", "crx", "cry", "crz", "cu1", "rxx", "ryy", "rzx", "rzz"]},
    "cu3": (2, 3), "cu": (2, 4),
    **{name: (3, 0) for name in ["ccx", "cswap", "rccx"]},
}
DUMPED_CLASSES = {"u1": library.U1Gate, "u2": library.U2Gate, "u3": library.U3Gate, "cu1": library.CU1Gate,
                  "cu3": library.CU3Gate, "r": library.RGate, "rv": library.RVGate, "rccx": library.RCCXGate}
DUMPED_MULTI = [(library.C3XGate, 4), (library.C4XGate, 5), (library.RC3XGate, 4), (library.C3SXGate, 4)]


def random_qiskit_circuit(seed, width, depth):
    rng = random.Random(seed)
    qc = qiskit.QuantumCircuit(width)
    names = sorted(DUMPED_GATES)
    for _ in range(depth):
        if width >= 5 and rng.random() < 0.08:
            gate_class, size = rng.choice(DUMPED_MULTI)
            qc.append(gate_class(), rng.sample(range(width), size))
            continue
        name = rng.choice(names)
        size, angles = DUMPED_GATES[name]
        qubits = rng.sample(range(width), size)
        values = [rng.uniform(-3, 3) for _ in range(angles)]
        if name in DUMPED_CLASSES:
            qc.append(DUMPED_CLASSES[name](*values), qubits)
        else:
            getattr(qc, name)(*values, *qubits)
    return qc


@pytest.mark.parametrize("seed", range(8))
def test_qiskits_dumps_text_loads_to_its_state(backend, seed):
    width = 3 + seed % 6
    qc = random_qiskit_circuit(seed, width, 40)
    measured = qc.copy()
    measured.measure_all()
    text = qasm3.dumps(measured)
    assert "= measure" in text
    # QuantumCircuit.from_qasm_str reaches the same reader when the QASM 2 import refuses the header.
    circuit = zl.QuantumCircuit.from_qasm_str(text) if seed % 2 else zl.OpenQASM().loads(text)
    assert_same_state(our_state(backend, circuit), Statevector(qc).data, text)


def test_every_dumped_definition_of_a_builtin_is_passed_over(backend):
    # One circuit with every gate that the exporter defines itself.
    qc = qiskit.QuantumCircuit(5)
    for name, (size, angles) in sorted(DUMPED_GATES.items()):
        values = [0.3 + 0.1 * k for k in range(angles)]
        qubits = list(range(size))
        if name in DUMPED_CLASSES:
            qc.append(DUMPED_CLASSES[name](*values), qubits)
        else:
            getattr(qc, name)(*values, *qubits)
    for gate_class, size in DUMPED_MULTI:
        qc.append(gate_class(), list(range(size))[::-1])
    text = qasm3.dumps(qc)
    defined = set(re.findall(r"^gate (\w+)", text, re.M))
    assert {"sxdg", "r", "rv", "cu1", "cu3", "cs", "csdg", "csx", "iswap", "dcx", "ecr", "rxx", "ryy", "rzz", "rzx",
            "rccx", "mcx", "mcx_0", "rcccx", "c3sx"} <= defined
    assert_same_state(loads_state(backend, text), Statevector(qc).data)


@pytest.mark.parametrize("definition", ["gate rzz a, b { }", "gate h(t0) a { }", "gate ecr a { }", "gate cx a, b, c { }"])
def test_a_builtin_name_with_other_counts_is_refused(definition, capsys):
    assert error_code_of(HEADER + definition + "\nqubit[3] q;\n", capsys) == 1


# ---- Error reports.

@pytest.mark.parametrize(
    "program, code",
    [
        ("h q[7];", 41), ("x q[{7}];", 26), ("cx q[0], q[0];", 87), ("gate d a { delay(1e19) a; }\nd q[0];", 23),
        ("h q[0:1], rg;", 0),
        ("cx q[0], rg;", 73), ("cx(0.5) q[0], q[1];", 88), ("ctrl @ swap q[0], q[1];", 96),
        ("ctrl @ swap q[0], q[1], q[2], q[3];", 94), ("inv @ ctrl @ x q[0];", 90), ("pow(2) @ inv @ cx q;", 93),
        ("inv @ inv @ pow(1) @ cx q;", 92), ("ctrl @ swap q[0], q[1], q[2];", 0), ("inv @ ctrl @ x q[0], q[1];", 0),
        ("pow(2) @ inv @ x q;", 0), ("inv @ inv @ pow(1) @ x q;", 0), ("ctrl(5) @ x q, q, q, q, q, q;", 91), ("pow(0.5) @ x q;", 12),
        ("gate g a, b { cx a, b; }\ng q[0];", 23), ("gate g(p0) a { rx(p0) a; }\ng q[0];", 25),
        ("g2 q[0];\ngate g2 a { x a; }", 24), ("gate g3 a { nothing a; }", 22),
        ("gate f1 a { f2 a; }\ngate f2 a { f1 a; }\nf1 q[0];", 24), ("gate ee a { }\nee q, rg;", 75),
        ("h $40;", 78), ("h q", 6), ("rx(+) q;", 19), ("measure q -> c;", 58), ("c[0:1] = measure q;", 49),
        ("measure q;", 64), ("measure q -> nothing;", 28), ("measure c -> c;", 29), ("const int k = 1;\nk = measure q[0];", 56),
        ("let a2 = q m;", 54), ("let a2 q;", 53), ("let a2 = q ++ c;", 29), ("let a2 = c ++ q;", 55),
    ],
)
def test_error_codes(program, code, capsys):
    text = HEADER + "qubit[5] q;\nqubit[2] rg;\nbit[3] c;\n" + program + "\n"
    if code == 0:
        zl.OpenQASM().loads(text)
    else:
        assert error_code_of(text, capsys) == code


def test_a_delay_in_a_gate_body_is_a_delay_of_whole_nanoseconds():
    circuit = zl.OpenQASM().loads(HEADER + "qubit[2] q;\ngate d a, b { delay(100.7) a; x b; }\nd q[1], q[0];\n")
    applied = [line for line in circuit.qasm3().splitlines() if line.endswith("];") and not line.startswith("qubit")]
    assert applied == ["delay(%.17e) q[1];" % 100, "x q[0];"]


# qasm3() writes a block's delay in nanoseconds, past 2^31 - 1 for one of seconds: a number, or for
# a parameter the block's formal times 10^9. Read back, the block waits as long as written (not
# run here: a run waits it out).
@pytest.mark.parametrize("seconds", [5, 2.2], ids=["5 s", "a parameter bound to 2.2 s"])
def test_a_block_delay_past_2_31_nanoseconds_reads_back(seconds):
    wait = zl.Parameter("wait")
    block = zl.QuantumCircuit(2, 0, name="waits")
    block.ry(0.7, 0)
    block.delay(seconds if isinstance(seconds, int) else wait, 0, unit="s")
    block.cx(0, 1)
    circuit = zl.QuantumCircuit(2, 0)
    circuit.h(1)
    circuit.append(block.to_gate(), [0, 1])
    inputs = [] if isinstance(seconds, int) else [{"param": "wait", "values": [seconds]}]
    read = zl.OpenQASM().loads(circuit.qasm3(), inputs=inputs)
    delays = re.findall(r"^delay\((.*)\) q\[(\d)\];$", read.qasm3(), re.M)
    assert [(float(value), int(qubit)) for value, qubit in delays] == [(math.trunc(seconds * 10**9), 0)]


# A run waits a delay's whole nanoseconds as an int64: the OpenQASM 3 reader refuses a longer one
# in a gate body, so qasm3() refuses to write one in a block, with the message of a value no
# reader takes. A top-level delay is passed over on reading, and OpenQASM 2 reads any finite one.
NS_PER_UNIT = {"s": 10**9, "ms": 10**6, "us": 10**3, "ns": 1, "ps": Fraction(1, 1000), "dt": 10**6}
LONGEST_WAIT = 2**63 - 1


def delay_nanoseconds(duration, unit):
    # The exact duration, rounded once to the double a delay keeps.
    return float(Fraction(duration) * NS_PER_UNIT[unit])


def longest_delay(unit):
    duration = float(Fraction(2**63) / NS_PER_UNIT[unit])
    while math.trunc(delay_nanoseconds(duration, unit)) > LONGEST_WAIT:
        duration = math.nextafter(duration, 0)
    while math.trunc(delay_nanoseconds(math.nextafter(duration, math.inf), unit)) <= LONGEST_WAIT:
        duration = math.nextafter(duration, math.inf)
    return duration


def circuit_with_delay(in_block, duration, unit):
    # A float duration through a bound Parameter, a whole one through the delay method itself.
    circuit = zl.QuantumCircuit(1, 0)
    holder = zl.QuantumCircuit(1, 0, name="waits") if in_block else circuit
    holder.delay(duration if isinstance(duration, int) else zl.Parameter("wait"), 0, unit=unit)
    if in_block:
        circuit.append(holder.to_gate(), [0])
    return circuit if isinstance(duration, int) else circuit.assign_parameters({"wait": duration})


def past(duration):
    return math.nextafter(duration, math.inf)


# (in a block, duration, unit): the longest in each unit and the next double, a whole duration
# through the delay method, and top-level delays.
DELAY_LIMIT_CASES = {
    **{f"block, longest in {unit}": (True, longest_delay(unit), unit) for unit in NS_PER_UNIT},
    **{f"block, just past in {unit}": (True, past(longest_delay(unit)), unit) for unit in NS_PER_UNIT},
    "block, 2^31 - 1 s by the method": (True, 2**31 - 1, "s"),
    "top level, longest in ms": (False, longest_delay("ms"), "ms"),
    "top level, just past in s": (False, past(longest_delay("s")), "s"),
    "top level, 2^31 - 1 s by the method": (False, 2**31 - 1, "s"),
}


@pytest.mark.parametrize("in_block, duration, unit", list(DELAY_LIMIT_CASES.values()), ids=list(DELAY_LIMIT_CASES))
def test_a_delay_is_written_exactly_when_a_run_can_wait_it(in_block, duration, unit):
    circuit = circuit_with_delay(in_block, duration, unit)
    nanoseconds = delay_nanoseconds(duration, unit)
    if in_block and math.trunc(nanoseconds) > LONGEST_WAIT:
        with pytest.raises(RuntimeError, match="^Invalid value for OpenQASM output: delay$"):
            circuit.qasm3()
        assert re.search(r"^delay\(.*\) q_a;$", circuit.qasm(), re.M), circuit.qasm()
        return
    text = circuit.qasm3()
    assert [float(value) for value in re.findall(r"^delay\((.*)\) q", text + circuit.qasm(), re.M)] == [nanoseconds] * 2
    if in_block:  # a top-level delay is passed over on reading
        for read in (zl.OpenQASM().loads(text), zl.QuantumCircuit.from_qasm_str(text)):
            delays = re.findall(r"^delay\((.*)\) q\[0\];$", read.qasm3(), re.M)
            assert [int(float(value)) for value in delays] == [math.trunc(nanoseconds)]


def report_of(text, capsys, tmp_path=None):
    with pytest.raises(RuntimeError):
        if tmp_path is None:
            zl.OpenQASM().loads(text)
        else:
            main = tmp_path / "main.qasm"
            main.write_text(text)
            zl.OpenQASM().load(str(main))
    return capsys.readouterr().out


def test_a_report_after_a_user_gate_call_points_at_its_own_place(capsys, tmp_path):
    gate = "gate g(p0, p1) a { rx(p0 * 2) a; rz(p1) a; }\n"
    call, plain = "g(0.5, pi / 3) q[0];\n", "x q[0];             \n"
    failing = "x q[0];\nh nothing;\n"
    for body in [call, plain]:
        (tmp_path / ("inc_call.inc" if body is call else "inc_plain.inc")).write_text(gate * (body is call) + body + failing)
    in_text = [report_of(HEADER + "qubit[2] q;\n" + gate + body + failing, capsys) for body in (call, plain)]
    assert "Error E76" in in_text[0] and in_text[0] == in_text[1]
    in_file = [report_of('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\ninclude "' + str(tmp_path / name) + '";\n',
                         capsys, tmp_path) for name in ("inc_call.inc", "inc_plain.inc")]
    assert "Error E76" in in_file[0]
    # The line and column are those of "h nothing;" in the included file in both.
    position = re.search(r"line: (\d+) at character position: (\d+)", in_file[1]).groups()
    assert re.search(r"line: (\d+) at character position: (\d+)", in_file[0]).groups() == (str(int(position[0]) + 1), position[1])


# ---- The corpus's OpenQASM 3 examples.

# file: None for a circuit, else (code, cause). E83 marks programs that read
# measured bits, which only a backend run can give them.
CORPUS = {
    "adder.qasm": None, "alignment.qasm": None, "arrays.qasm": (41, "my_defined_uints[a - 1] names element 4 of 4"),
    "cphase.qasm": (76, "q is never declared (π is the language's pi)"), "dd.qasm": (88, "u $3 without its parameters"),
    "defcal.qasm": (103, "defcalgrammar"), "gateteleport.qasm": (86, "a call of an extern subroutine"),
    "inverseqft1.qasm": (83, "a measured bit in a condition"), "inverseqft2.qasm": (83, "a measured bit in a condition"),
    "ipe.qasm": (83, "a measured bit in a shift"), "msd.qasm": (41, "scratch[3] indexes past the three qubits of distill's scratch"),
    "qec.qasm": (83, "a measured return"), "qft.qasm": None, "qpt.qasm": None, "rb.qasm": None,
    "rus.qasm": (83, "a measured bit in a condition"), "scqec.qasm": (83, "a measured return"),
    "t1.qasm": (103, "defcalgrammar"), "teleport.qasm": (83, "a measured bit in a condition"),
    "varteleport.qasm": (83, "a measured bit in a condition"), "vqe.qasm": (1, "a def with an array argument"),
}


def corpus_files():
    return sorted((corpus_dir() / "openqasm3-examples").glob("*.qasm"))


def test_the_corpus_table_covers_every_example():
    assert {path.name for path in corpus_files()} == set(CORPUS)


@pytest.mark.parametrize("path", corpus_files(), ids=lambda path: path.name)
def test_every_corpus_example_loads_or_reports_a_numbered_error(path, capsys):
    expected = CORPUS[path.name]
    if expected is None:
        assert isinstance(zl.OpenQASM().load(str(path)), zl.QuantumCircuit)
        return
    with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n"):
        zl.OpenQASM().load(str(path))
    out = capsys.readouterr().out
    assert "Error E0" not in out
    assert re.search(rf"^Error E{expected[0]}: ", out, re.M), out  # a pre-scan failure names its code too


@pytest.mark.parametrize("name", ["qft.qasm", "rb.qasm", "qpt.qasm"])
def test_corpus_examples_qiskit_reads_give_its_state(backend, name):
    path = corpus_dir() / "openqasm3-examples" / name
    reference = qasm3.load(str(path))
    assert_same_state(our_state(backend, zl.OpenQASM().load(str(path))), qiskit_state(reference), name)
