"""One report per refusal: for every refusal of the OpenQASM 3 refusal tables,
read from a text and from a file, the printed report and the exception name the
same line and character position, echo the source line as it is written and put
the caret under the same character."""
import re

import pytest

import ZentrixLib as zl
import test_openqasm3_load_time_refusals as load_time
import test_openqasm3_refusals as refusals
import test_openqasm3_whole_program_refusals as whole_program

# The printed head in its three forms (text, file while parsing, file run), and the exception's.
PRINTED = re.compile(r"^Error E\d+: .*(?: Found in line:? | in line: )(\d+) at character position:? (\d+) ")
EXCEPTION = re.compile(r"^Error E\d+: .* Found in line: (\d+) at character position (\d+) ")


def source_line(program, line):
    """The line (from 1) of the program, its lines ended as the reader counts them."""
    return re.split(r"\r\n|\n\r|\n|\r", program)[int(line) - 1]


def refusal_programs():
    return list(refusal_cases())


def refusal_cases():
    for fault in load_time.FAULTS:
        for place in fault.places:
            yield pytest.param(load_time.program_and_position(fault, place)[0], id=f"{fault.name} | {place}")
    for name, reached, unreached, _ in whole_program.FAULTS:
        for program, _ in (reached, unreached):
            yield pytest.param(whole_program.HEADER + program + "\n", id=name)
    for program, *_ in refusals.REPORTED:
        yield pytest.param(program, id=program.strip().split("\n")[-1])
    for statements, _ in refusals.DIVISIONS:
        yield pytest.param("qubit q;\n" + statements + "\n", id=statements)


def report_of(load, capsys):
    """(line, position, source line, caret line) of the printed report and of the exception."""
    capsys.readouterr()
    with pytest.raises(RuntimeError) as error:
        load()
    printed = capsys.readouterr().out.split("\n")
    exception = str(error.value).split("\n")[1:]
    places = [form.match(lines[0]) for form, lines in ((PRINTED, printed), (EXCEPTION, exception))]
    assert all(places), (printed, exception)
    return [(*place.groups(), lines[i], lines[i + 1])
            for place, lines, i in ((places[0], printed, 2), (places[1], exception, 1))]


@pytest.mark.parametrize("program", refusal_programs())
def test_the_printed_report_and_the_exception_name_one_place(program, tmp_path, capsys):
    path = tmp_path / "program.qasm"
    path.write_text(program)
    loads = lambda: zl.OpenQASM().loads(program, inputs=load_time.INPUTS)  # noqa: E731
    load = lambda: zl.OpenQASM().load(str(path), inputs=load_time.INPUTS)  # noqa: E731
    for read in (loads, load):
        printed, exception = report_of(read, capsys)
        assert printed == exception, program
        line, _, shown, caret = printed
        assert shown == source_line(program, line)
        assert caret.strip() == "^"


@pytest.mark.parametrize("program, caret_under", [
    # Characters beyond ASCII stay, and the caret counts them as one each.
    ('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nctrl @ rx(\u03c0/2) q[0], q[5];\n', "5"),
    ("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[0] = measure q[0;\n", "0"),  # where the missing "]" belongs
    ("OPENQASM 3.0;\nqubit[2] q;\nfoo q[0];\n", "f"),
    ("qubit[2] q;\n\tfoo\tq[0];\n", "f"),
    # Lines ended by CR alone, or by LF CR, are lines of their own.
    ("qubit[2] q;\rbit c;\rfoo q[0];\r", "f"),
    ("qubit[2] q;\n\rbit c;\n\rc = measure q[0;\n\r", "0"),
])
def test_the_echoed_line_is_the_source_line_with_the_caret_under_the_fault(program, caret_under, capsys):
    printed, exception = report_of(lambda: zl.OpenQASM().loads(program), capsys)
    assert printed == exception
    line, position, shown, caret = printed
    assert shown == source_line(program, line)
    # A tab before the caret stays a tab, so the caret lines up under the character.
    assert caret.replace("\t", " ") == " " * (len(caret) - 1) + "^"
    assert shown[len(caret) - 1] == caret_under
    assert int(position) >= len(shown[:len(caret) - 1].encode()) + 1


def test_a_file_refused_while_parsing_names_its_code(tmp_path, capsys):
    path = tmp_path / "bad.qasm"
    path.write_text("OPENQASM 3;\nqubit[2] q;\nbit[2 c;\n")
    for load in (lambda: zl.OpenQASM().load(str(path)), lambda: zl.QuantumCircuit.from_qasm_file(str(path))):
        with pytest.raises(RuntimeError, match="Error E11: "):
            load()
        assert capsys.readouterr().out.startswith("Error E11: Right square bracket expected. Found in line 3 ")


@pytest.mark.parametrize("ending, line", [("", 2), ("\n", 2), ("\n\n", 3), ("\r\n", 2)])
def test_warnings_of_missing_qubits_name_the_last_line_of_the_file(ending, line, tmp_path, capsys):
    path = tmp_path / "no_qubits.qasm"
    path.write_bytes(("OPENQASM 3;\nint n = 1;" + ending).encode())
    zl.OpenQASM().load(str(path))
    warnings = re.findall(r"Warning W(\d+): .* Found in line: (\d+) in the file: ", capsys.readouterr().out)
    assert warnings == [("29", str(line)), ("30", str(line))]
