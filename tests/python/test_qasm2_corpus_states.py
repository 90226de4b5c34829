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
