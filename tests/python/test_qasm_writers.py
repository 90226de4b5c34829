"""QuantumCircuit.qasm / qasm3 through the module: arguments, printing, files, refusals.

The statement lines and gate definitions are covered in the C++ tests and, once
the gate methods and the importer are there, by test_qasm_round_trip.py.
"""

import numpy as np
import pytest
import qiskit.qasm2

import ZentrixLib as zl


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
