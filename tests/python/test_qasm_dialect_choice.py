"""The entry points read a source once, with the reader its version line names:
OpenQASM 2 as Qiskit writes it goes to the OpenQASM 2 importer, OpenQASM 3 (with
or without a version line) to the OpenQASM 3 reader, which is never preceded by
an OpenQASM 2 refusal."""
import pathlib

import pytest
import qiskit
import qiskit.qasm2

import ZentrixLib as zl

EXAMPLES = pathlib.Path(__file__).parent.parent / "data/corpus/openqasm3-examples"


def qiskit_qasm2():
    circuit = qiskit.QuantumCircuit(3, 3)
    circuit.h(0)
    circuit.cx(0, 1)
    circuit.rz(0.25, 2)
    circuit.u(0.1, 0.2, 0.3, 1)
    circuit.measure(range(3), range(3))
    return "// written by Qiskit\n" + qiskit.qasm2.dumps(circuit), circuit


def test_openqasm2_as_qiskit_writes_it_is_read_by_the_importer(tmp_path, capsys):
    text, reference = qiskit_qasm2()
    path = tmp_path / "qiskit.qasm"
    path.write_text(text)
    for circuit in (zl.QuantumCircuit.from_qasm_str(text), zl.QuantumCircuit.from_qasm_file(str(path))):
        assert (circuit.num_qubits, circuit.num_clbits) == (reference.num_qubits, reference.num_clbits)
        assert circuit.qasm().count("measure ") == 3
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("source, refusal", [
    # The version line names the reader whose refusal it is.
    ('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\nfoo q[0];\n', "Error loading QASM2 file: Error E24: "),
    ('/* a tool\'s header */ OPENQASM 2.0;\nqreg q[1];\n', "Error loading QASM2 file: "),
    ("OPENQASM 3.0;\nqubit q;\nfoo q;\n", "Error loading OpenQASM file: Error E1: "),
    ("qubit q;\nfoo q;\n", "Error loading OpenQASM file: Error E1: "),
    ("OPENQASM 2;\nqubit q;\n", "Error loading OpenQASM file: Error E32: "),
])
def test_a_refusal_comes_from_the_reader_of_the_version_line(source, refusal, capsys):
    with pytest.raises(RuntimeError) as error:
        zl.QuantumCircuit.from_qasm_str(source)
    assert str(error.value).startswith(refusal)
    # One reader's report only: no OpenQASM 2 refusal of an OpenQASM 3 source first.
    printed = capsys.readouterr().out
    assert "E31" not in printed and printed.count("Error") == 1


@pytest.mark.parametrize("path", sorted(EXAMPLES.glob("*.qasm")), ids=lambda p: p.name)
def test_openqasm3_examples_load_through_every_file_entry_as_through_the_reader(path, capsys):
    try:
        expected = zl.OpenQASM().load(str(path))
    except RuntimeError as refused:
        expected = refused
    reader_output = capsys.readouterr().out
    try:
        circuit = zl.QuantumCircuit.from_qasm_file(str(path))
    except RuntimeError as refused:
        assert isinstance(expected, RuntimeError)
        report = next(line for line in reader_output.split("\n") if line.startswith("Error"))
        assert str(refused).startswith("Error importing OpenQASM 3 file: " + report)
    else:
        assert (circuit.num_qubits, circuit.num_clbits) == (expected.num_qubits, expected.num_clbits)
    # No OpenQASM 2 report before it; the entry reads strictly, which warns of a missing include.
    strict_output = capsys.readouterr().out.split("\n")
    assert [line for line in strict_output if not line.startswith("Warning W17: ")] == reader_output.split("\n")
