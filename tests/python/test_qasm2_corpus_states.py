"""QASMBench circuits imported by our QASM 2 reader simulate to the state Qiskit
reads from the same file (small files whose only measurements are final)."""
import numpy as np
import pytest
import qiskit.qasm2
from qiskit.quantum_info import Statevector

import ZentrixLib as zl
from corpus_paths import corpus_dir

MAX_QUBITS = 12


def candidate_files():
    files = []
    for path in sorted((corpus_dir() / "qasmbench" / "small").glob("*/*.qasm")):
        try:
            reference = qiskit.qasm2.load(str(path), custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)
        except Exception:  # files Qiskit cannot read are checked elsewhere
            continue
        if reference.num_qubits > MAX_QUBITS:
            continue
        unitary_part = reference.remove_final_measurements(inplace=False)
        names = {instruction.operation.name for instruction in unitary_part.data}
        if names & {"measure", "reset", "if_else"} or any(
                getattr(instruction.operation, "condition", None) for instruction in unitary_part.data):
            continue
        files.append(pytest.param(path, unitary_part, id=path.name))
    return files


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.mark.parametrize("path, reference", candidate_files())
def test_imported_circuit_has_qiskits_state(backend, path, reference):
    circuit = zl.QuantumCircuit.from_qasm_file(str(path))
    circuit.remove_final_measurements(True)
    # The default mode caps the bond dimension for speed; the comparison needs the exact state.
    job = backend.run(circuit, shots=1, precision="double", performance="HIGHESTACCURACY")
    ours = np.asarray(job.result().get_statevector())
    theirs = Statevector(reference).data
    assert ours.shape == theirs.shape
    overlap = abs(np.vdot(theirs, ours))
    assert overlap == pytest.approx(1.0, abs=1e-5), path.name


# A definition named like a library gate outside qelib1.inc: the body the source
# gives, unless it computes that gate, whose own path then runs.
DEFINITIONS_OF_LIBRARY_NAMES = {
    "ecr with another body": "gate ecr a, b { x a; }\nh q[1];\necr q[0], q[1];\necr q[1], q[2];\n",
    "r with another body": "gate r(th, ph) a { u3(th, ph, -ph) a; }\nr(0.4, 0.7) q[0];\ncx q[0], q[2];\n",
    "r with its own body": "gate r(th, ph) a { u3(th, ph - pi/2, pi/2 - ph) a; }\nh q[1];\nr(0.4, 0.7) q[1];\n",
    "iswap called from another definition": "gate iswap a, b { cx a, b; s b; }\ngate two a, b { h a; iswap a, b; }\n"
                                            "two q[0], q[2];\ntwo q[2], q[1];\n",
}


@pytest.mark.parametrize("body", DEFINITIONS_OF_LIBRARY_NAMES.values(), ids=DEFINITIONS_OF_LIBRARY_NAMES.keys())
def test_a_definition_named_like_a_library_gate_gives_qiskits_state(backend, body):
    text = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[3];\nry(0.3) q[0];\nry(0.9) q[2];\n' + body
    reference = qiskit.qasm2.loads(text)
    circuit = zl.QuantumCircuit.from_qasm_str(text)
    job = backend.run(circuit, shots=1, precision="double", performance="HIGHESTACCURACY")
    state = np.asarray(job.result().get_statevector())
    assert abs(np.vdot(Statevector(reference).data, state)) == pytest.approx(1.0, abs=1e-9)
