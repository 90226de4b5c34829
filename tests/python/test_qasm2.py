"""The QASM 2 importer as Python sees it: qasm2.load / loads and the
QuantumCircuit.from_qasm_file / from_qasm_str entry points."""
import pytest

import ZentrixLib as zl

SOURCE = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\nqreg r2[1];\ncreg c[2];\nh q;\nif (c == 1) x r2[0];\n'


def test_load_and_loads_read_the_registers(tmp_path):
    reader = zl.qasm2()
    from_text = reader.loads(SOURCE)
    assert (from_text.num_qubits, from_text.num_clbits) == (3, 2)
    assert from_text.qubits == [0, 1, 2] and from_text.clbits == [0, 1]
    assert from_text.name.startswith("circuit_")
    path = tmp_path / "bell.qasm"
    path.write_text(SOURCE)
    from_file = reader.load(str(path), include_input_directory="anything", strict=True)
    assert (from_file.num_qubits, from_file.num_clbits, from_file.name) == (3, 2, "bell.qasm")
    # Each call reads its own text: the registers of the first are not seen again.
    assert reader.loads("qreg q[1];").num_qubits == 1


def test_a_refused_text_prints_the_report_with_line_and_caret(capsys):
    with pytest.raises(RuntimeError) as refused:
        zl.qasm2().loads("qreg q[2];\nfoo q[0];\nh q;")
    assert str(refused.value) == "Error importing QASM2 source file."
    assert capsys.readouterr().out == (
        "Error E24: User-defined gate not found. Found in line: 2 at character position: 10\n\n"
        "foo q[0];\n         ^\n"
    )


@pytest.mark.parametrize(
    "text, strict, printed",
    [
        ("qreg q[1];", True, "Error: The given file is not QASM 2.0 standard source file.\n"),
        ("OPENQASM 2.0;\nqreg q[1];", True, 'Error: Default include file "qelib1.inc" is not included.\n'),
        ('OPENQASM 2.0;\ninclude "qelib1.inc";', False, "Error: At least one quantum register must be defined.\n"),
        ("qreg q[0];", False, "Error: At least one qubit must be defined.\n"),
    ],
)
def test_entry_checks_print_their_text(capsys, text, strict, printed):
    with pytest.raises(RuntimeError, match="^Error importing QASM2 source file.$"):
        zl.qasm2().loads(text, strict=strict)
    assert capsys.readouterr().out == printed + "\n"


def test_a_missing_file_is_reported_without_a_source_line(capsys, tmp_path):
    missing = str(tmp_path / "missing.qasm")
    with pytest.raises(RuntimeError):
        zl.qasm2().load(missing)
    assert capsys.readouterr().out == f"Error: Unable to open the file {missing}\n\n"


@pytest.mark.parametrize(
    "text, message",
    [
        ("qreg a[600];\nqreg b[401];", "Invalid number of qubits passed."),
        ("qreg q[1];\ncreg c[1001];", "Invalid number of classical bits passed."),
    ],
)
def test_register_totals_above_a_thousand_are_a_value_error(capsys, text, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        zl.qasm2().loads(text)
    with pytest.raises(ValueError, match=f"^{message}$"):
        zl.QuantumCircuit.from_qasm_str('OPENQASM 2.0;\ninclude "qelib1.inc";\n' + text)
    assert capsys.readouterr().out == ""
    # Without a version line the text is OpenQASM 3, whose reader bounds the totals alike.
    with pytest.raises(ValueError, match=f"^{message}$"):
        zl.QuantumCircuit.from_qasm_str(text)


def test_from_qasm_str_sets_the_phase_and_names_a_qasm2_failure(capsys):
    circuit = zl.QuantumCircuit.from_qasm_str(SOURCE, global_phase=0.5, inputs=[])
    assert (circuit.num_qubits, circuit.global_phase) == (3, 0.5)
    with pytest.raises(RuntimeError) as refused:
        zl.QuantumCircuit.from_qasm_str('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\nfoo q[0];')
    printed = capsys.readouterr().out
    assert printed.startswith("Error E24: User-defined gate not found. Found in line: 4 ")
    # The exception ends with the printed report, so that code logging it keeps the reason.
    assert str(refused.value) == "Error loading QASM2 file: " + printed.rstrip()
    # An include that cannot be opened is not a numbered report: its text is printed and carried all the same.
    with pytest.raises(RuntimeError, match="^Error loading QASM2 file: Can't open the include file: nowhere.inc$"):
        zl.QuantumCircuit.from_qasm_str('OPENQASM 2.0;\ninclude "nowhere.inc";\nqreg q[1];')
    assert capsys.readouterr().out == "Can't open the include file: nowhere.inc\n"


@pytest.mark.parametrize(
    "text, code",
    [
        ('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1]\nh q[0];', "E9"),
        # Text that is not OpenQASM 2.0 (code 31) goes on to the OpenQASM 3 reader instead.
        ("OPENQASM 2.0;\nqreg q[1];", "Default include file \"qelib1.inc\" is not included."),
    ],
)
def test_a_failed_from_qasm_str_names_its_reason(capsys, text, code):
    with pytest.raises(RuntimeError) as refused:
        zl.QuantumCircuit.from_qasm_str(text)
    assert str(refused.value).startswith("Error loading QASM2 file: ") and code in str(refused.value)
    assert code in capsys.readouterr().out


def test_from_qasm_file_prints_the_whole_report(capsys, tmp_path):
    path = tmp_path / "circuit.qasm"
    path.write_text(SOURCE)
    assert zl.QuantumCircuit.from_qasm_file(str(path), 0.25).global_phase == 0.25
    path.write_text('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\ncx q[0], q[2];\n')
    with pytest.raises(RuntimeError) as refused:
        zl.QuantumCircuit.from_qasm_file(str(path))
    printed = capsys.readouterr().out
    assert printed == (
        "Error E23: The number provided is out of range. Found in line: 4 at character position: 13"
        f" in the file {path}\ncx q[0], q[2];\n            ^\n\n"
    )
    assert str(refused.value) == "Error importing QASM2 file: " + printed.rstrip()


def wide_condition_source(value):
    # Bits 0 and 65 of c are set before the condition; q[2] flips only when c equals the value.
    return ('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[3];\ncreg c[70];\n'
            "x q[0];\nx q[1];\nmeasure q[0] -> c[0];\nmeasure q[1] -> c[65];\n"
            f"if(c=={value}) x q[2];\nmeasure q[2] -> c[69];\n")


@pytest.mark.parametrize("value", [2**65 + 1, 2**65, 1, 2**69 + 2**65 + 1, 0],
                         ids=["equal", "high bit only", "low bits only", "extra bit", "zero"])
def test_conditions_on_registers_wider_than_64_bits_compare_every_bit(value):
    qiskit_qasm2 = pytest.importorskip("qiskit.qasm2")
    aer = pytest.importorskip("qiskit_aer")
    source = wide_condition_source(value)
    expected = aer.AerSimulator().run(qiskit_qasm2.loads(source), shots=1).result().get_counts()
    circuit = zl.QuantumCircuit.from_qasm_str(source)
    assert str(value) in circuit.qasm()
    counts = zl.ZentrixProvider().get_backend().run(circuit, shots=1).result().get_counts()
    assert counts == dict(expected)
    # The written program reads back with the same condition.
    again = zl.QuantumCircuit.from_qasm_str(circuit.qasm())
    assert zl.ZentrixProvider().get_backend().run(again, shots=1).result().get_counts() == dict(expected)
