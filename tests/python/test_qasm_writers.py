"""QuantumCircuit.qasm / qasm3 through the module: arguments, printing, files, refusals.

The statement lines and gate definitions are covered in the C++ tests and, once
the gate methods and the importer are there, by test_qasm_round_trip.py.
"""

import re
import struct

import numpy as np
import pytest
import qiskit.qasm2

import ZentrixLib as zl
from random_gate_circuits import KINDS, build_ours, build_theirs, our_state


def register_circuit(name="regs"):
    return zl.QuantumCircuit(
        zl.QuantumRegister(2, "qa"),
        zl.QuantumRegister(1, "qb"),
        zl.AncillaRegister(2, "anc"),
        zl.ClassicalRegister(3, "cr"),
        name=name,
    )


def test_declarations_are_read_back_by_qiskit():
    text = register_circuit().qasm()
    read = qiskit.qasm2.loads(text)
    assert [(reg.name, reg.size) for reg in read.qregs] == [("qa", 2), ("qb", 1), ("anc", 2)]
    assert [(reg.name, reg.size) for reg in read.cregs] == [("cr", 3)]
    assert text.endswith("\n// Instructions\n")


def test_openqasm3_header_and_declarations():
    text = register_circuit("my circuit").qasm3()
    assert text.startswith('/*\nCircuit: my circuit\n*/\nOPENQASM 3;\ninclude "stdgates.inc";\n')
    assert "qubit[2] qa;\nqubit[1] qb;\nqubit[2] anc;\nbit[3] cr;\n" in text
    assert register_circuit("a*/b").qasm3().startswith("/*\nCircuit: a* /b\n*/\n")


@pytest.mark.parametrize("method", ["qasm", "qasm3"])
def test_formatted_prints_and_filename_writes(capsys, tmp_path, method):
    circuit = register_circuit()
    text = getattr(circuit, method)()
    assert getattr(circuit, method)(encoding="latin-1") == text  # encoding changes nothing
    assert capsys.readouterr().out == ""

    assert getattr(circuit, method)(formatted=True) == ""
    assert capsys.readouterr().out == text + "\n"

    target = tmp_path / "out.qasm"
    target.write_text("old content that is longer than the new one" * 100)
    assert getattr(circuit, method)(filename=str(target)) == text
    assert target.read_text() == text
    assert getattr(circuit, method)(True, str(tmp_path / "both.qasm")) == ""
    assert capsys.readouterr().out == text + "\n"
    assert (tmp_path / "both.qasm").read_text() == text


@pytest.mark.parametrize("method", ["qasm", "qasm3"])
def test_unwritable_file_is_reported(tmp_path, method):
    for path in (tmp_path / "missing" / "x.qasm", tmp_path):
        with pytest.raises(RuntimeError, match="^Unable to open file for writing circuit$"):
            getattr(register_circuit(), method)(filename=str(path))


@pytest.mark.parametrize("method", ["qasm", "qasm3"])
def test_register_name_that_is_no_identifier(capsys, tmp_path, method):
    circuit = zl.QuantumCircuit(zl.QuantumRegister(2, "my-reg"), zl.ClassicalRegister(2, "c"))
    target = tmp_path / "x.qasm"
    with pytest.raises(RuntimeError, match="^Invalid name for OpenQASM output: my-reg$"):
        getattr(circuit, method)(formatted=True, filename=str(target))
    assert capsys.readouterr().out == ""
    assert not target.exists()


# Neither the gate methods nor the readers let a value that is not finite into a circuit; the
# writers' own refusal of one is tested in C++, where a circuit can still hold it.
@pytest.mark.parametrize("method", ["qasm", "qasm3"])
def test_large_finite_values_are_written(method):
    circuit = zl.QuantumCircuit(1)
    circuit.rx(1e300, 0)
    assert "rx(" in getattr(circuit, method)()


def parameterised_circuit(theta, phi):
    """Angles are numbers or Parameters; phi is used twice, once inside a block."""
    qc = zl.QuantumCircuit(2, 0, "symbolic")
    qc.ry(phi, 0)
    qc.rz(theta, 1)
    qc.cx(0, 1)
    qc.crx(phi, 1, 0)
    return qc


def test_openqasm3_declares_unbound_parameters_as_inputs_and_reads_back():
    theta, phi = zl.Parameter("theta"), zl.Parameter("phi")
    text = parameterised_circuit(theta, phi).qasm3()
    assert "qubit[2] q;\ninput float[64] phi;\ninput float[64] theta;\n" in text
    assert text.count("input float[64]") == 2
    assert "input" not in parameterised_circuit(0.5, -1.25).qasm3()

    values = {"theta": 0.5, "phi": -1.25}
    read = zl.OpenQASM().loads(text, inputs=[{"param": name, "values": [x]} for name, x in values.items()])
    bound = parameterised_circuit(values["theta"], values["phi"])
    assert read.qasm() == bound.qasm()

    # The same circuit in Qiskit, independently bound.
    import numpy as np
    from qiskit import QuantumCircuit
    from qiskit.quantum_info import Statevector

    reference = QuantumCircuit(2)
    reference.ry(values["phi"], 0)
    reference.rz(values["theta"], 1)
    reference.cx(0, 1)
    reference.crx(values["phi"], 1, 0)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    state = np.asarray(backend.run(read, precision="double").result().get_statevector())
    assert abs(np.vdot(Statevector(reference).data, state)) == pytest.approx(1.0, abs=1e-12)


@pytest.mark.parametrize("name", ["t", "h", "x", "sin", "pi", "input", "q"])
def test_openqasm3_writes_a_parameter_named_like_a_word_or_register_under_a_name_readers_take(name):
    from qiskit import qasm3
    from qiskit.quantum_info import Operator

    # ry(0.5) then rz(0.5), as their matrices.
    expected = np.array([[np.exp(-0.25j), 0], [0, np.exp(0.25j)]]) @ np.array(
        [[np.cos(0.25), -np.sin(0.25)], [np.sin(0.25), np.cos(0.25)]])
    qc = zl.QuantumCircuit(1, 0)
    qc.ry(zl.Parameter(name), 0)
    qc.rz(zl.Parameter(name), 0)
    text = qc.qasm3()
    written = name + "_"
    assert f"input float[64] {written};\n" in text and f"ry({written}) q[0];" in text

    read = zl.OpenQASM().loads(text, inputs=[{"param": written, "values": [0.5]}])
    assert read.qasm() == qc.assign_parameters({name: 0.5}).qasm()
    theirs = qasm3.loads(text)
    assert [p.name for p in theirs.parameters] == [written]
    bound = theirs.assign_parameters({theirs.parameters[0]: 0.5})
    assert Operator(bound).equiv(Operator(expected))


def test_openqasm3_declares_a_parameter_vector_as_one_input_array():
    v = zl.ParameterVector("v", 4)
    qc = zl.QuantumCircuit(2, 0)
    qc.rz(v[2], 0)
    qc.rx(v[0], 1)
    qc.p(zl.Parameter("w"), 1)
    text = qc.qasm3()
    assert "qubit[2] q;\ninput array[float[64], 3] v;\ninput float[64] w;\n" in text

    read = zl.OpenQASM().loads(text, inputs=[{"param": "v", "values": [0.5, 9.0, -0.75]},
                                             {"param": "w", "values": [1.25]}])
    bound = qc.assign_parameters({"v[0]": 0.5, "v[2]": -0.75, "w": 1.25})
    assert read.qasm() == bound.qasm()


# The gate Qiskit knows each multi-controlled kind as (mcrz and mcr1 are the
# controlled phase), and names that no reader takes as they stand.
_QISKIT_GATES = {"mcrx": "RXGate", "mcry": "RYGate", "mcrz": "PhaseGate", "mcp": "PhaseGate", "mcr1": "PhaseGate",
                 "mcu3": "U3Gate"}
_NAMES_READERS_REFUSE_OR_MISREAD = ["π", "τ", "ℇ", "θ", "é", "a-b", "1x", "$0", "durationof", "im", "void"]


@pytest.mark.parametrize(
    "kind, controls, names",
    [(kind, controls, ("theta", "phi", "lam") if kind == "mcu3" else ("t",))
     for kind in _QISKIT_GATES for controls in (1, 2, 3)]
    + [("mcry", 2, (name,)) for name in _NAMES_READERS_REFUSE_OR_MISREAD],
)
def test_openqasm3_of_unbound_parameters_reads_back_as_the_bound_circuit(kind, controls, names):
    import re

    from qiskit import QuantumCircuit, qasm3
    from qiskit.circuit import library
    from qiskit.quantum_info import Statevector

    values = dict(zip(names, [0.7, -1.1, 0.4]))
    width = controls + 1

    # A layer of ry first, so that every control is active in part; the first
    # parameter is also used outside the block.
    def build(circuit, angles, apply_gate):
        for q in range(width):
            circuit.ry(0.3 + 0.4 * q, q)
        apply_gate(circuit, angles)
        circuit.rz(angles[0], controls)
        circuit.ry(angles[0], 0)
        return circuit

    ours = build(zl.QuantumCircuit(width, 0), [zl.Parameter(name) for name in names],
                 lambda c, a: getattr(c, kind)(*a, list(range(controls)), controls))
    reference = build(QuantumCircuit(width), list(values.values()),
                      lambda c, a: c.append(getattr(library, _QISKIT_GATES[kind])(*a).control(
                          controls, annotated=False), list(range(width))))
    expected = Statevector(reference).data

    text = ours.qasm3()
    inputs = re.findall(r"^input float\[64\] (.*);$", text, re.M)
    assert all(re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name) for name in inputs)
    if len(names) > 1:
        assert sorted(inputs) == sorted(names)
        written = {name: name for name in names}
    else:
        assert len(inputs) == 1
        written = {names[0]: inputs[0]}

    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    def run(circuit):
        return np.asarray(backend.run(circuit, precision="double").result().get_statevector())

    read = zl.OpenQASM().loads(text, inputs=[{"param": written[n], "values": [v]} for n, v in values.items()])
    theirs = qasm3.loads(text)
    by_written = {written[n]: v for n, v in values.items()}
    theirs = theirs.assign_parameters({p: by_written[p.name] for p in theirs.parameters})
    for state in (run(ours.assign_parameters(values)), run(read), Statevector(theirs).data):
        assert abs(np.vdot(expected, state)) == pytest.approx(1.0, abs=1e-9)


# ---- Texts both readers take back: blocks holding parameters, register names, extreme angles ----

_ANGLE_KINDS = [kind for kind, (_, angles) in KINDS.items() if angles]
# Kinds control() has no rule for.
_NO_CONTROL_RULE = {"r", "rv", "cr1", "cu1", "rxx", "ryy", "rzx", "rzz", "cu3", "cu", "mcr1", "mcu3", "gms"}
_PARAMETER_NAMES = ["t", "phi", "lam", "gamma"]  # "t" is a gate word: written "t_"
_VALUES = [0.7, -1.1, 0.4, 0.9]


def _width(kind):
    qubits = KINDS[kind][0]
    return 3 if isinstance(qubits, tuple) else qubits


def _block_holding(form, kind, angles):
    """Our circuit: a layer of ry, the kind's gate on angles packed as form, then rz(angles[0]) outside it."""
    width = _width(kind)
    inner = build_ours(zl, width, [(kind, angles, list(range(width)))])  # with classical bits, which blocks drop
    block = {"to_gate": lambda: inner.to_gate(), "repeat": lambda: inner.repeat(2),
             "control": lambda: inner.control(1)}[form]()
    total = width + (form == "control")
    outer = zl.QuantumCircuit(total, width)
    for q in range(total):
        outer.ry(0.3 + 0.4 * q, q)
    outer.append(block, list(range(total)))
    outer.rz(angles[0], total - 1)
    return outer


def _reference(form, kind, values):
    """The same circuit built on Qiskit's gates, with numbers."""
    from qiskit import QuantumCircuit

    width = _width(kind)
    gate = build_theirs(width, [(kind, values, list(range(width)))]).to_gate()
    total = width + (form == "control")
    reference = QuantumCircuit(total)
    for q in range(total):
        reference.ry(0.3 + 0.4 * q, q)
    for _ in range(2 if form == "repeat" else 1):
        reference.append(gate.control(1, annotated=False) if form == "control" else gate, list(range(total)))
    reference.rz(values[0], total - 1)
    return reference


@pytest.mark.parametrize("form, kind", [(form, kind) for form in ("to_gate", "repeat", "control")
                                        for kind in _ANGLE_KINDS
                                        if not (form == "control" and kind in _NO_CONTROL_RULE)])
def test_openqasm3_of_a_block_holding_parameters_reads_back_as_the_bound_circuit(form, kind):
    import qiskit.qasm3
    from qiskit.quantum_info import Statevector

    count = KINDS[kind][1]
    names, values = _PARAMETER_NAMES[:count], _VALUES[:count]
    text = _block_holding(form, kind, [zl.Parameter(name) for name in names]).qasm3()
    written = {name: name + "_" if name == "t" else name for name in names}
    assert sorted(re.findall(r"^input float\[64\] (\w+);$", text, re.M)) == sorted(written.values())
    inputs = {written[name]: value for name, value in zip(names, values)}

    expected = Statevector(_reference(form, kind, values)).data
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    read = zl.OpenQASM().loads(text, inputs=[{"param": name, "values": [x]} for name, x in inputs.items()])
    states = [our_state(backend, read)]
    if kind != "rv":  # Qiskit knows no rv, and an rv of parameters is called without a definition
        theirs = qiskit.qasm3.loads(text)
        states.append(Statevector(theirs.assign_parameters({p: inputs[p.name] for p in theirs.parameters})).data)
    for state in states:
        assert abs(np.vdot(expected, state)) == pytest.approx(1.0, abs=1e-9)


def test_nested_blocks_pass_their_formals_on():
    """A block inside a block, values beside names, and a vector element: each body reads only its formals."""
    import qiskit.qasm3
    from qiskit import QuantumCircuit
    from qiskit.quantum_info import Statevector

    a, v = zl.Parameter("a"), zl.ParameterVector("v", 2)
    inner = zl.QuantumCircuit(2, 0)
    inner.rx(a, 0)
    inner.crz(v[1], 0, 1)
    middle = zl.QuantumCircuit(2, 0)
    middle.h(1)
    middle.append(inner.to_gate([0.25]), [1, 0])
    middle.ry(a, 1)
    outer = zl.QuantumCircuit(2, 0)
    outer.append(middle.repeat(2), [0, 1])
    text = outer.qasm3()
    assert re.search(r"^gate \w+ \(p0, p1, p2\) ", text, re.M), text  # 0.25, a, v[1]

    values = {"a": 0.6, "v": [0.0, -0.8]}
    reference = QuantumCircuit(2)
    for _ in range(2):
        reference.h(1)
        reference.rx(values["a"], 1)
        reference.crz(values["v"][1], 1, 0)
        reference.ry(values["a"], 1)
    expected = Statevector(reference).data
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    read = zl.OpenQASM().loads(text, inputs=[{"param": name, "values": x if isinstance(x, list) else [x]}
                                             for name, x in values.items()])
    assert abs(np.vdot(expected, our_state(backend, read))) == pytest.approx(1.0, abs=1e-9)
    bound = outer.assign_parameters({"a": values["a"], "v[1]": values["v"][1]})
    assert abs(np.vdot(expected, our_state(backend, bound))) == pytest.approx(1.0, abs=1e-9)


# Keywords, gates of stdgates.inc and others, built-in constants and functions, and input.
_RESERVED_REGISTER_NAMES = ["for", "pi", "x", "h", "input", "if", "qubit", "output", "U", "cx", "rzz", "tau",
                            "euler", "sin", "im", "unitary"]


@pytest.mark.parametrize("name", _RESERVED_REGISTER_NAMES)
def test_openqasm3_renames_registers_named_like_words_of_the_language(name):
    import qiskit.qasm3
    from qiskit import QuantumCircuit
    from qiskit.quantum_info import Statevector

    # The register named name_1 keeps its name; the other is numbered around it, as qasm() does.
    qc = zl.QuantumCircuit(zl.QuantumRegister(2, name), zl.QuantumRegister(1, name + "_1"))
    qc.h(0)
    qc.cx(0, 1)
    qc.ry(0.3, 2)
    qc.rzz(0.4, 1, 2)
    text = qc.qasm3()
    assert f"qubit[2] {name}_2;\nqubit[1] {name}_1;\n" in text
    reference = QuantumCircuit(3)
    reference.h(0)
    reference.cx(0, 1)
    reference.ry(0.3, 2)
    reference.rzz(0.4, 1, 2)
    expected = Statevector(reference).data
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    for state in (our_state(backend, zl.OpenQASM().loads(text)), Statevector(qiskit.qasm3.loads(text)).data):
        assert abs(np.vdot(expected, state)) == pytest.approx(1.0, abs=1e-12)


@pytest.mark.parametrize("name", ["for", "pi", "input", "measure"])
def test_openqasm3_renames_classical_registers_in_measurements_and_conditions(name, tmp_path):
    import qiskit.qasm3

    bits = zl.ClassicalRegister(1, name)
    qc = zl.QuantumCircuit(zl.QuantumRegister(2, "q"), bits)
    qc.x(0)
    qc.measure(0, 0)
    qc.x(1).c_if(bits, 1)
    qc.measure(1, 0)
    text = qc.qasm3()
    assert f"bit[1] {name}_1;\n" in text and f"if ({name}_1 == 1) x q[1];\n" in text
    assert [(reg.name, reg.size) for reg in qiskit.qasm3.loads(text).cregs] == [(f"{name}_1", 1)]
    # The condition reads a measured value: a program run, which reads the text again per shot.
    program = tmp_path / "program.qasm"
    program.write_text(text)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert backend.run(str(program), shots=20).result().get_counts() == {"1": 20}


# Subnormals (the least, 1e-320, the largest), the least normal, the largest double, negative zero.
_EXTREME_ANGLES = [5e-324, 1e-320, -1e-320, 2.2250738585072009e-308, 2.2250738585072014e-308, 1e-300, 1e308,
                   1.7976931348623157e308, -0.0]


@pytest.mark.parametrize("angle", _EXTREME_ANGLES)
def test_every_finite_angle_is_written_as_a_literal_readers_read_back_to_the_same_double(angle):
    import math

    import qiskit.qasm3

    qc = zl.QuantumCircuit(1, 0)
    qc.rz(angle, 0)
    qasm2, qasm3 = qc.qasm(), qc.qasm3()
    # Our readers: the text written again is the same, so each angle is the same double (17 digits, signed).
    assert zl.QuantumCircuit.from_qasm_str(qasm2).qasm() == qasm2
    assert zl.OpenQASM().loads(qasm3).qasm() == qasm2
    for read in (qiskit.qasm2.loads(qasm2), qiskit.qasm3.loads(qasm3)):
        value = float(read.data[0].operation.params[0])
        assert value == angle and math.copysign(1.0, value) == math.copysign(1.0, angle)


# Names a user may give a block: library gates at their own qubit counts (which
# our readers and Qiskit's would take for that gate), other gate words, the
# keywords of each dialect, OpenQASM 3's types, built-in constants and
# functions, and the writers' own formal names (a block called inside another
# block's definition).
_BLOCK_NAMES = {"ccx": 3, "cswap": 3, "csx": 2, "rccx": 3, "rc3x": 4, "c3x": 4, "c4x": 5, "c3sqrtx": 4,
                "cp": 2, "crx": 2, "cu": 2, "cu1": 2, "cu3": 2, "rxx": 2, "rzz": 2, "x": 1, "swap": 2,
                "unitary": 1, "rv": 1, "U": 1, "CX": 2,
                **{word: 1 + len(word) % 2 for word in ["OPENQASM", "opaque", "gate", "qreg", "creg", "measure",
                                                        "reset", "barrier", "if", "include"]},
                **{word: 1 + len(word) % 2 for word in ["def", "let", "const", "float", "angle", "bit", "qubit",
                                                        "for", "while", "return", "box", "delay", "ctrl", "inv",
                                                        "pow", "gphase", "pragma", "input", "output"]},
                **{word: 1 + len(word) % 2 for word in ["pi", "tau", "euler", "sin", "cos", "sqrt", "exp", "ln"]},
                "q_a": 2, "q_b": 3, "c_a": 2, "p0": 2, "p1": 1}


def _entangling_body(width):
    """(kind, values, qubits) of a body whose unitary no library gate has."""
    ops = [("ry", [0.4 + 0.3 * k], [k]) for k in range(width)] + [("h", [], [0])]
    return ops + [("cx", [], [k, k + 1]) for k in range(width - 1)]


@pytest.mark.parametrize("nested", [False, True], ids=["top level", "inside a block"])
@pytest.mark.parametrize("name, width", _BLOCK_NAMES.items())
def test_a_block_keeps_its_own_body_whatever_its_name(name, width, nested):
    import qiskit.qasm3
    from qiskit.quantum_info import Statevector

    total = width + 1
    body = _entangling_body(width)
    block = zl.QuantumCircuit(width, 0, name=name)
    for kind, values, qubits in body:
        getattr(block, kind)(*values, *qubits)
    placed = list(reversed(range(1, total)))
    qc = zl.QuantumCircuit(total, 0)
    qc.ry(0.9, 0)
    if nested:
        outer = zl.QuantumCircuit(total, 0, name="outer")
        outer.append(block.to_gate(), placed)
        outer.rz(0.2, 0)
        qc.append(outer.to_gate(), list(range(total)))
    else:
        qc.append(block.to_gate(), placed)
        qc.rz(0.2, 0)
    reference = build_theirs(total, [("ry", [0.9], [0])] + [(k, v, [placed[q] for q in qs]) for k, v, qs in body]
                             + [("rz", [0.2], [0])])
    expected = Statevector(reference).data

    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    qasm3, qasm2 = qc.qasm3(), qc.qasm()
    states = [our_state(backend, zl.OpenQASM().loads(qasm3)), our_state(backend, zl.QuantumCircuit.from_qasm_str(qasm2)),
              Statevector(qiskit.qasm3.loads(qasm3)).data, Statevector(qiskit.qasm2.loads(qasm2)).data]
    for state in states:
        assert abs(np.vdot(expected, state)) == pytest.approx(1.0, abs=1e-9)


@pytest.mark.parametrize("orders", [[[0, 1], [1, 0]], [[0, 1, 2], [2, 0, 1], [0, 2, 1]]], ids=["2 qubits", "3 qubits"])
def test_blocks_of_one_name_calling_one_inner_block_on_other_qubits_are_kept_apart(orders):
    """Copies of one inner block, each called on its own order of the outer block's
    qubits: the outer blocks share name, width and callee, and differ only in the
    order, so each needs a definition of its own."""
    import qiskit.qasm3
    from qiskit.quantum_info import Statevector

    width = len(orders[0])
    body = _entangling_body(width)
    inner = zl.QuantumCircuit(width, 0, name="inner")
    for kind, values, qubits in body:
        getattr(inner, kind)(*values, *qubits)
    qc = zl.QuantumCircuit(width, 0)
    ops = []
    for order in orders:
        outer = zl.QuantumCircuit(width, 0, name="outer")
        outer.append(inner.to_gate(), order)
        qc.append(outer.to_gate(), list(range(width)))
        ops += [(kind, values, [order[q] for q in qubits]) for kind, values, qubits in body]
    expected = Statevector(build_theirs(width, ops)).data

    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    qasm3, qasm2 = qc.qasm3(), qc.qasm()
    for text in (qasm3, qasm2):
        assert len(re.findall(r"^gate outer", text, re.M)) == len(orders), text
    states = [our_state(backend, zl.OpenQASM().loads(qasm3)), Statevector(qiskit.qasm3.loads(qasm3)).data,
              Statevector(qiskit.qasm2.loads(qasm2)).data]
    for state in states:
        assert abs(np.vdot(expected, state)) == pytest.approx(1.0, abs=1e-9)


def test_a_numeric_and_an_unbound_rv_never_share_a_definition():
    from qiskit import QuantumCircuit
    from qiskit.quantum_info import Statevector

    t = zl.Parameter("t")
    qc = zl.QuantumCircuit(2, 0)
    qc.rv(0.1, 0.2, 0.3, 0)
    qc.rv(t, t, t, 1)
    qc.rv(-0.4, 0.5, 0.6, 1)
    text = qc.qasm3()
    read = zl.OpenQASM().loads(text, inputs=[{"param": "t_", "values": [0.7]}])
    reference = QuantumCircuit(2)
    reference.rv(0.1, 0.2, 0.3, 0)
    reference.rv(0.7, 0.7, 0.7, 1)
    reference.rv(-0.4, 0.5, 0.6, 1)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert abs(np.vdot(Statevector(reference).data, our_state(backend, read))) == pytest.approx(1.0, abs=1e-9)


def test_a_parameter_and_a_parameter_vector_of_one_name_are_two_inputs():
    from qiskit import QuantumCircuit
    from qiskit.quantum_info import Statevector

    t, v = zl.Parameter("t"), zl.ParameterVector("t", 2)
    qc = zl.QuantumCircuit(2, 0)
    qc.rx(t, 0)
    qc.ry(v[1], 1)
    qc.rz(v[0], 0)
    text = qc.qasm3()
    scalar = re.search(r"^input float\[64\] (\w+);$", text, re.M).group(1)
    vector = re.search(r"^input array\[float\[64\], 2\] (\w+);$", text, re.M).group(1)
    assert scalar != vector
    reference = QuantumCircuit(2)
    reference.rx(0.3, 0)
    reference.ry(0.7, 1)
    reference.rz(0.5, 0)
    expected = Statevector(reference).data
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    read = zl.OpenQASM().loads(text, inputs=[{"param": scalar, "values": [0.3]},
                                             {"param": vector, "values": [0.5, 0.7]}])
    # Qiskit's reader takes no array input.
    assert abs(np.vdot(expected, our_state(backend, read))) == pytest.approx(1.0, abs=1e-9)


def _measuring_block(form):
    """A block that measures, resets and tests bits, appended as `form`, and how often it runs."""
    inner = zl.QuantumCircuit(2, 2, name="x")  # named like a gate word too
    inner.x(0)
    inner.measure(0, 1)
    inner.reset(0)
    inner.x(1).c_if(1, 1)
    if form == "to_gate":
        return inner.to_gate(), 1
    if form == "repeat":
        return inner.repeat(2).to_gate(), 2
    outer = zl.QuantumCircuit(2, 2, name="outer")
    outer.z(0)
    outer.append(inner.to_gate(), [0, 1], [0, 1])
    return outer.to_gate(), 1


@pytest.mark.parametrize("form", ["to_gate", "repeat", "nested"])
def test_blocks_that_measure_reset_or_test_bits_read_back_and_run_the_same_counts(form, tmp_path):
    """Each run of the block sets bit 1, resets qubit 0 and flips qubit 1; the last measurement reads them."""
    block, runs = _measuring_block(form)
    qc = zl.QuantumCircuit(2, 2)
    qc.append(block, [0, 1], [0, 1])
    qc.measure([0, 1], [0, 1])
    expected = {"10" if runs % 2 else "00": 50}
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert backend.run(qc, shots=50).result().get_counts() == expected
    for text in (qc.qasm(), qc.qasm3()):
        assert re.search(r"^gate ", text, re.M) is None or "measure q_" not in text
        program = tmp_path / "program.qasm"
        program.write_text(text)
        assert backend.run(str(program), shots=50).result().get_counts() == expected
    assert backend.run(zl.QuantumCircuit.from_qasm_str(qc.qasm()), shots=50).result().get_counts() == expected


def test_a_condition_on_a_block_that_measures_is_tested_once_before_it(tmp_path):
    inner = zl.QuantumCircuit(2, 2)
    inner.x(0)
    inner.measure(0, 0)  # writes the tested bit: the test must not be repeated after it
    inner.x(1)
    block = inner.to_gate()
    block.c_if(0, 0)
    qc = zl.QuantumCircuit(2, 2)
    qc.append(block, [0, 1], [0, 1])
    qc.measure([0, 1], [0, 1])
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert backend.run(qc, shots=20).result().get_counts() == {"11": 20}
    program = tmp_path / "program.qasm"
    program.write_text(qc.qasm3())
    assert backend.run(str(program), shots=20).result().get_counts() == {"11": 20}
    # OpenQASM 2 can only repeat the test on each statement, which would skip x q[1].
    with pytest.raises(RuntimeError, match="OpenQASM 2 cannot write the condition"):
        qc.qasm()


@pytest.mark.parametrize("value_bit", [0, 63, 64])
def test_a_condition_on_a_register_wider_than_64_bits_reads_back(value_bit, tmp_path):
    """Qubit 0 is measured into bit value_bit of a 65-bit register, whose value then flips qubit 1."""
    # A value past 2^64 comes from a reader; the gate methods take 64-bit values.
    source = ("OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c0[65];\ncreg out[1];\n"
              f"x q[0];\nmeasure q[0] -> c0[{value_bit}];\nif (c0 == {1 << value_bit}) x q[1];\n"
              "measure q[1] -> out[0];\n")
    qc = zl.QuantumCircuit.from_qasm_str(source)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    expected = {"1" + "0" * (64 - value_bit) + "1" + "0" * value_bit: 10}
    assert backend.run(qc, shots=10).result().get_counts() == expected
    program = tmp_path / "program.qasm"
    program.write_text(qc.qasm3())
    assert backend.run(str(program), shots=10).result().get_counts() == expected
    assert backend.run(zl.QuantumCircuit.from_qasm_str(qc.qasm()), shots=10).result().get_counts() == expected


def test_a_register_named_unitary_leaves_the_unitary_call_to_the_gate():
    matrix = np.array([[0.6, 0.8j], [0.8j, 0.6]]) * np.exp(0.3j)
    qc = zl.QuantumCircuit(zl.QuantumRegister(1, "q"), zl.ClassicalRegister(1, "unitary"))
    qc.unitary(*matrix.ravel(), 0)
    read = zl.OpenQASM().loads(qc.qasm3())
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert abs(np.vdot(matrix[:, 0], our_state(backend, read))) == pytest.approx(1.0, abs=1e-12)


@pytest.mark.parametrize("whole", [True, False], ids=["onto a whole register", "onto part of one"])
def test_a_condition_made_in_another_circuit_tests_the_bits_it_lands_on(whole, tmp_path):
    """A block's condition keeps its own register's name; the text names the bits it tests here."""
    flags = zl.ClassicalRegister(2, "im")  # named like a word, and no register of the outer circuit
    inner = zl.QuantumCircuit(zl.QuantumRegister(2, "q"), flags)
    inner.x(0)
    inner.measure(0, 1)
    inner.x(1).c_if(flags, 2)
    outer = zl.QuantumCircuit(zl.QuantumRegister(2, "q"), zl.ClassicalRegister(2, "a"), zl.ClassicalRegister(1, "b"))
    outer.append(inner.to_gate(), [0, 1], [0, 1] if whole else [1, 2])
    outer.measure(1, 0 if not whole else 2)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    expected = backend.run(outer, shots=10).result().get_counts()
    assert len(expected) == 1 and next(iter(expected)).count("1") == 2  # the x ran: the bit and the measured qubit
    program = tmp_path / "program.qasm"
    program.write_text(outer.qasm3())
    assert backend.run(str(program), shots=10).result().get_counts() == expected
    if whole:
        assert "if (a == 2)" in outer.qasm()
        assert backend.run(zl.QuantumCircuit.from_qasm_str(outer.qasm()), shots=10).result().get_counts() == expected
    else:
        with pytest.raises(RuntimeError, match="OpenQASM 2 cannot write a condition on bits that are no register"):
            outer.qasm()


def test_a_delay_of_a_parameter_is_written_in_nanoseconds_in_and_out_of_blocks():
    t = zl.Parameter("t")
    block = zl.QuantumCircuit(1, 0, name="wait")
    block.delay(t, 0, "ns")
    block.x(0)
    qc = zl.QuantumCircuit(1, 0)
    qc.delay(t, 0, "us")
    qc.append(block.to_gate(), [0])
    text = qc.qasm3()
    assert "delay(t_*1000) q[0];" in text and "delay(p0) q_a;" in text
    read = zl.OpenQASM().loads(text, inputs=[{"param": "t_", "values": [5.0]}])
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    assert abs(our_state(backend, read)[1]) == pytest.approx(1.0, abs=1e-12)


# ---- rv and unitary: one definition per distinct value, bit for bit ----

_AXIS = np.array([0.6, -0.8, 0.0])
_ROTATIONS = 2_000


def _rv_matrix(values):
    from qiskit.circuit.library import RVGate

    return RVGate(*values).to_matrix()


def _phased(values):
    """rv's matrix of values times a global phase: a unitary that is no rv."""
    return _rv_matrix(values) * np.exp(0.3j)


def _signed_zero_identity(sign):
    matrix = np.eye(2, dtype=complex)
    matrix[0, 1] = complex(sign * 0.0, 0.0)
    return matrix


# (kind, values of a first gate, values of the rotations after it): two rv value
# lists or two matrices, 1e-12 to 1e-8 apart, one unit in the last place apart,
# or differing only in the sign of a zero.
_NEAR_VALUES = {
    **{f"{kind} {distance:g} apart": (kind, make((0.0, 0.0, 0.0)), make(tuple(distance * _AXIS)))
       for kind, make in (("rv", tuple), ("unitary", _phased)) for distance in (1e-12, 1e-10, 1e-8)},
    "rv one unit in the last place apart": ("rv", (0.5, 0.0, 0.0), (np.nextafter(0.5, 1.0), 0.0, 0.0)),
    "unitary one unit in the last place apart": ("unitary", _phased((0.5, 0.0, 0.0)),
                                                 _phased((np.nextafter(0.5, 1.0), 0.0, 0.0))),
    "rv -0.0 and 0.0": ("rv", (0.0, 0.0, 0.0), (-0.0, 0.0, 0.0)),
    "unitary -0.0 and 0.0": ("unitary", _signed_zero_identity(1), _signed_zero_identity(-1)),
}


def _bits(values):
    """What tells two values apart: the doubles' bits (of a matrix's entries' parts)."""
    parts = np.asarray(values)
    if np.iscomplexobj(parts):
        parts = np.column_stack([parts.real.ravel(), parts.imag.ravel()])
    return parts.astype(float).tobytes()


def _near_value_circuit(kind, first, rest, count):
    qc = zl.QuantumCircuit(1, 0)
    for values in [first] + [rest] * count:
        if kind == "rv":
            qc.rv(*values, 0)
        else:
            qc.unitary(*np.ravel(values), 0)
    return qc


def _first_amplitude(matrices):
    """|<1|psi>| after the matrices, applied in order to |0>, multiplied in numpy."""
    state = np.array([1.0, 0.0], dtype=complex)
    for matrix in matrices:
        state = matrix @ state
    return abs(state[1])


def _their_amplitude(circuit):
    """The same for a circuit Qiskit read, from Qiskit's operator of each gate (one per name and values)."""
    from qiskit.quantum_info import Operator

    operators = {}
    matrices = []
    for instruction in circuit.data:
        operation = instruction.operation
        key = (operation.name, tuple(float(p) for p in operation.params))
        if key not in operators:
            operators[key] = Operator(operation).data
        matrices.append(operators[key])
    return _first_amplitude(matrices)


@pytest.mark.parametrize("kind, first, rest", _NEAR_VALUES.values(), ids=_NEAR_VALUES.keys())
def test_nearby_values_keep_definitions_of_their_own_and_read_back_to_the_direct_state(kind, first, rest):
    """A gate of the first values, then _ROTATIONS gates of the others: merged, the
    rotations would be lost; kept apart, they add up to an amplitude of about
    _ROTATIONS times their angle over 2."""
    import qiskit.qasm3

    matrix = _rv_matrix if kind == "rv" else np.asarray

    def expected(count):
        return _first_amplitude([matrix(first)] + [matrix(rest)] * count)

    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    our_state(backend, zl.QuantumCircuit(1))  # a double run first: circuits built after it are built in double
    qc = _near_value_circuit(kind, first, rest, _ROTATIONS)
    qasm2, qasm3 = qc.qasm(), qc.qasm3()
    amplitudes = {"direct": abs(our_state(backend, qc)[1]),
                  "qasm()": abs(our_state(backend, zl.QuantumCircuit.from_qasm_str(qasm2))[1]),
                  "qasm3()": abs(our_state(backend, zl.OpenQASM().loads(qasm3))[1]),
                  "qasm() by Qiskit": _their_amplitude(qiskit.qasm2.loads(qasm2))}
    for source, amplitude in amplitudes.items():
        assert amplitude == pytest.approx(expected(_ROTATIONS), rel=1e-6, abs=1e-15), source
    if kind == "rv":  # Qiskit knows no unitary statement; its OpenQASM 3 reader takes long over many gates
        few = _near_value_circuit(kind, first, rest, 8).qasm3()
        assert _their_amplitude(qiskit.qasm3.loads(few)) == pytest.approx(expected(8), rel=1e-6, abs=1e-15)

    distinct = len({_bits(first), _bits(rest)})
    assert distinct == 2  # the row is what it says
    definition = re.compile(rf"^gate {kind}(_\d+)?\b", re.M)
    assert len(definition.findall(qasm2)) == distinct
    # qasm3() writes a unitary's entries in its call, and defines rv per value as qasm() does.
    assert len(definition.findall(qasm3)) == (distinct if kind == "rv" else 0)


def test_tiny_rotations_add_up_after_a_write():
    """10^4 rotations of 1.9e-9 after a rotation of 0, each under 1e-9 from the one before."""
    count = 10_000
    qc = zl.QuantumCircuit(1, 0)
    qc.rv(0, 0, 0, 0)
    for _ in range(count):
        qc.rv(1.9e-9, 0, 0, 0)
    expected = np.sin(count * 1.9e-9 / 2)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    qasm2, qasm3 = qc.qasm(), qc.qasm3()
    for read in (qc, zl.QuantumCircuit.from_qasm_str(qasm2), zl.OpenQASM().loads(qasm3)):
        assert abs(our_state(backend, read)[1]) == pytest.approx(expected, rel=1e-6)
    assert _their_amplitude(qiskit.qasm2.loads(qasm2)) == pytest.approx(expected, rel=1e-6)
    assert qasm2.count("\ngate rv_") == qasm3.count("\ngate rv_") == 2
