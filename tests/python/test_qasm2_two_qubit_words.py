"""The QASM 2 importer's two-qubit gate words and measure reach the gate methods
with their qubits in statement order: the imported circuit holds the state
Qiskit reads from the same source."""

import pytest

from test_qasm_round_trip import assert_same_state, read_with_qiskit

import ZentrixLib as zl

# Rotations first, so that every qubit order gives a different state.
PREFIX = """OPENQASM 2.0;
include "qelib1.inc";
qreg q[3];
creg c[2];
u(0.3,0.7,-0.4) q[0];
u(1.1,-0.2,0.9) q[1];
h q[2];
"""

WORDS = ["CX", "cx", "cy", "cz", "ch", "csx", "swap", "cp(0.3)", "crx(0.3)", "cry(-1.2)", "crz(2.5)", "cu1(0.7)",
         "cu3(0.1,0.2,0.3)", "cu(0.1,0.2,0.3,0.4)", "rxx(0.9)", "rzz(-0.4)"]


@pytest.mark.parametrize("word", WORDS)
def test_word_applies_its_gate_to_the_qubits_in_order(word):
    source = PREFIX + f"{word} q[1],q[0];\n{word} q[0],q[2];\nmeasure q[0] -> c[1];\nmeasure q[2] -> c[0];\n"
    imported = zl.qasm2().loads(source)
    assert imported.count_ops()["measure"] == 2
    assert_same_state(imported.qasm(), read_with_qiskit(source))


@pytest.mark.parametrize("word, name", [("iswap", "iswap"), ("ecr", "ecr")])
def test_words_qiskit_does_not_know(word, name):
    imported = zl.qasm2().loads(PREFIX + f"{word} q[1],q[0];\n")
    assert imported.count_ops()[name] == 1


def test_register_measure_pairs_every_bit():
    source = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nx q[1];\nmeasure q -> c;\n"
    imported = zl.qasm2().loads(source)
    assert imported.count_ops() == {"measure": 2, "x": 1}
    with pytest.raises(RuntimeError):
        zl.qasm2().loads(source.replace("creg c[2]", "creg c[1]"))  # sizes differ
