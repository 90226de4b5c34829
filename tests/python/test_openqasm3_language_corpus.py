"""OpenQASM 3 programs as other tools write them (tests/data/openqasm3/language_corpus):
each valid program gives the statevector Qiskit's importer computes for it or for an
equivalent text, each invalid program is refused with its numbered code."""
import pathlib
import re

import numpy as np
import pytest

import ZentrixLib as zl

CORPUS = pathlib.Path(__file__).resolve().parents[1] / "data" / "openqasm3" / "language_corpus" / "corpus.txt"
IMPORT_FAILURE = "Error importing OpenQASM 3 source file."


def read_corpus():
    cases = []
    for record in CORPUS.read_text().split("====\n")[1:]:
        head, program = record.split("----\n", 1)
        fields = dict(line.split(": ", 1) for line in head.splitlines())
        kind, _, value = fields["expect"].partition(" ")
        cases.append(pytest.param(kind, value, program, id=fields["name"]))
    return cases


CASES = read_corpus()


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.mark.parametrize("kind, value, program", CASES)
def test_the_program_gives_what_the_language_says(backend, kind, value, program, capsys):
    if kind == "error":
        with pytest.raises(RuntimeError, match=f"^{IMPORT_FAILURE}\n") as refusal:
            zl.OpenQASM().loads(program)
        # The code is printed and carried by the exception alike.
        for text in (capsys.readouterr().out, str(refusal.value)):
            found = re.search(r"Error E(\d+): ", text)
            assert found and int(found.group(1)) == int(value)
        return
    numbers = np.array([float(x) for x in value.split()])
    expected = numbers[0::2] + 1j * numbers[1::2]
    circuit = zl.OpenQASM().loads(program)
    circuit.remove_final_measurements(True)
    job = backend.run(circuit, shots=1, precision="double", performance="HIGHESTACCURACY")
    state = np.asarray(job.result().get_statevector())
    assert state.shape == expected.shape
    assert abs(np.vdot(expected, state)) == pytest.approx(1.0, abs=1e-9)


def test_the_corpus_covers_valid_and_invalid_programs():
    kinds = [case.values[0] for case in CASES]
    assert kinds.count("state") >= 10 and kinds.count("error") >= 5
