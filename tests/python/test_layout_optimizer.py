"""OptimizeQuantumCircuit: the report on its two channels, the renumbering it
makes (checked against Qiskit's simulation of the written circuits), its speed
on 30 qubits, and, once backends exist, that optimised circuits run to the
original circuit's results."""

import io
import json
import os
import random
import subprocess
import sys
import tempfile
import textwrap

import numpy as np
import pytest
import qiskit
import qiskit.qasm2
from qiskit.quantum_info import Statevector

import ZentrixLib as zl


def optimize_capturing(circuit):
    """The optimiser's result, the text it wrote to file descriptor 1 and the
    text it printed through Python."""
    sys.stdout.flush()
    python_channel = io.StringIO()
    with tempfile.TemporaryFile() as descriptor_channel:
        saved_descriptor, saved_stdout = os.dup(1), sys.stdout
        os.dup2(descriptor_channel.fileno(), 1)
        sys.stdout = python_channel
        try:
            result = zl.OptimizeQuantumCircuit(circuit)
        finally:
            sys.stdout = saved_stdout
            os.dup2(saved_descriptor, 1)
            os.close(saved_descriptor)
        descriptor_channel.seek(0)
        return result, descriptor_channel.read().decode(), python_channel.getvalue()


def optimize(circuit):
    return optimize_capturing(circuit)[0]


def matrix_row(*values):
    return " {" + "".join(f"{value:+8d}  " for value in values) + "},\n"


def with_pairs(num_qubits, pairs):
    qc = zl.QuantumCircuit(num_qubits, num_qubits)
    for a, b in pairs:
        qc.cx(a, b)
    return qc


def read_with_qiskit(circuit):
    return qiskit.qasm2.loads(circuit.qasm(), custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)


def instruction_lines(circuit):
    text = circuit.qasm()
    return text[text.index("// Instructions"):].splitlines()[1:]


@pytest.mark.parametrize(
    "num_qubits, pairs, result, matrix",
    [
        # One neighbouring pair: nothing to gain.
        (2, [(0, 1)], (1, 1), [(1, 1), (0, 1)]),
        # No two-qubit instruction: only the label row.
        (3, [], (0, 0), [(0, 1, 2)]),
        # A distant pair: every move costs 1 and the first, column 0 to 1, is taken.
        (3, [(0, 2)], (2, 1), [(0, 1, 1), (1, 0, 2)]),
    ],
)
def test_report_on_both_channels(num_qubits, pairs, result, matrix):
    qc = with_pairs(num_qubits, pairs)
    got, descriptor_text, printed = optimize_capturing(qc)
    assert got == result
    assert descriptor_text == f"OptimizeForNearestNeighbor Initial cost: {result[0]} Final cost: {result[1]}\n"
    assert printed == "Final Adjacency Matrix\n{" + "".join(matrix_row(*row) for row in matrix) + "}\n"


def test_text_of_one_neighbouring_pair():
    printed = optimize_capturing(with_pairs(2, [(0, 1)]))[2]
    six = " " * 6
    assert printed == (
        "Final Adjacency Matrix\n{"
        f" {{{six}+1  {six}+1  }},\n"
        f" {{{six}+0  {six}+1  }},\n"
        "}\n"
    )


def test_distant_pair_is_renumbered_and_a_second_call_keeps_it():
    qc = with_pairs(3, [(0, 2)])
    qc.h(1)
    assert optimize(qc) == (2, 1)
    assert instruction_lines(qc)[:2] == ["cx q[1], q[2];", "h q[0];"]
    assert optimize(qc) == (1, 1)
    assert instruction_lines(qc)[:2] == ["cx q[1], q[2];", "h q[0];"]


def test_pairs_in_either_order_add_up():
    assert optimize(with_pairs(3, [(0, 2), (2, 0)])) == (4, 2)


def test_instructions_from_the_first_measurement_on_keep_their_qubits():
    qc = with_pairs(4, [(0, 3), (1, 2)])
    qc.measure(0, 0)
    qc.cx(0, 3)
    qc.h(2)
    qc.measure(3, 3)
    before = instruction_lines(qc)
    assert optimize(qc) == (4, 2)  # the pair after the measurement is not counted
    after = instruction_lines(qc)
    assert after[2:] == before[2:]
    assert after[:2] != before[:2]


def test_argument_by_keyword_and_refused_none():
    qc = with_pairs(3, [(0, 2)])
    sys.stdout.flush()
    assert zl.OptimizeQuantumCircuit(QuantumCircuit=qc) == (2, 1)
    with pytest.raises(TypeError):
        zl.OptimizeQuantumCircuit(None)


TAG_STEP = 0.125


def tagged_random_circuit(num_qubits, seed):
    """rx(TAG_STEP * (q + 1)) first on every qubit q, so the tags show where each
    qubit went; then gates on scattered pairs and a composite block."""
    rng = random.Random(seed)
    qc = zl.QuantumCircuit(num_qubits, num_qubits)
    for q in range(num_qubits):
        qc.rx(TAG_STEP * (q + 1), q)
    block = zl.QuantumCircuit(3, 0)
    block.cx(0, 2)
    block.ry(0.7, 1)
    block.cry(1.3, 1, 0)
    for _ in range(25):
        a, b = rng.sample(range(num_qubits), 2)
        choice = rng.randrange(6)
        if choice == 0:
            qc.h(a)
        elif choice == 1:
            qc.ry(rng.uniform(-3, 3), a)
        elif choice == 2:
            qc.cx(a, b)
        elif choice == 3:
            qc.cry(rng.uniform(-3, 3), a, b)
        elif choice == 4:
            qc.rzz(rng.uniform(-3, 3), a, b)
        else:
            qc.append(block.to_gate(), rng.sample(range(num_qubits), 3))
    return qc


def layout_from_tags(reference, num_qubits):
    """layout[q]: the qubit that carries qubit q's tag in the Qiskit circuit."""
    layout = [None] * num_qubits
    for instruction in reference.data[:num_qubits]:
        assert instruction.operation.name == "rx"
        original = round(float(instruction.operation.params[0]) / TAG_STEP) - 1
        layout[original] = reference.find_bit(instruction.qubits[0]).index
    return layout


@pytest.mark.parametrize("seed", range(4))
def test_optimised_circuit_is_the_original_with_qubits_renamed(seed):
    n = 6
    qc = tagged_random_circuit(n, seed)
    original = read_with_qiskit(qc)
    initial, final = optimize(qc)
    assert final < initial
    optimised = read_with_qiskit(qc)
    layout = layout_from_tags(optimised, n)
    assert sorted(layout) == list(range(n))
    renamed = qiskit.QuantumCircuit(n)
    renamed.compose(original, qubits=layout, inplace=True)
    assert Statevector(optimised).equiv(Statevector(renamed))


CHAIN_SCRIPT = textwrap.dedent(
    """
    import json, os, random, resource, sys, time
    import ZentrixLib as zl

    n, repeats = 30, 3
    rng = random.Random(17)
    order = list(range(n))
    rng.shuffle(order)
    qc = zl.QuantumCircuit(n, n)
    for _ in range(repeats):
        for k in range(n - 1):
            qc.cx(order[k], order[k + 1])
    dense = zl.QuantumCircuit(n, n)
    for _ in range(600):
        a, b = rng.sample(range(n), 2)
        dense.cx(a, b)
    results, times = [], []
    peak_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for circuit in (qc, dense):
        start = time.process_time()
        results.append(zl.OptimizeQuantumCircuit(circuit))
        times.append(time.process_time() - start)
    peak_after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    with open(sys.argv[1], "w") as out:
        json.dump({"order": order, "repeats": repeats, "results": results, "times": times,
                   "peak_growth_kib": peak_after - peak_before}, out)
    """
)


def test_thirty_qubits_optimise_quickly_in_little_memory(tmp_path):
    outcome_file = tmp_path / "outcome.json"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    subprocess.run([sys.executable, "-c", CHAIN_SCRIPT, str(outcome_file)], check=True, env=env,
                   stdout=subprocess.DEVNULL, timeout=120)
    outcome = json.loads(outcome_file.read_text())
    order, repeats = outcome["order"], outcome["repeats"]
    # The chain's cost as laid out, and its lowest possible: every link one column apart.
    chain_cost = repeats * sum(abs(order[k] - order[k + 1]) for k in range(len(order) - 1))
    (chain_initial, chain_final), (dense_initial, dense_final) = outcome["results"]
    assert chain_initial == chain_cost
    assert chain_final == repeats * (len(order) - 1)
    assert dense_final < dense_initial
    assert max(outcome["times"]) < 3.0  # CPU seconds each
    assert outcome["peak_growth_kib"] < 200 * 1024


# --- runs (need the backends) -------------------------------------------------


RY_ANGLES = [0.35, 1.2, 2.1, 0.8, 2.7]


def skewed_circuit(measured):
    """Distinct one-qubit rotations entangled over distant pairs: any mix-up of
    qubits changes the distribution."""
    n = len(RY_ANGLES)
    qc = zl.QuantumCircuit(n, n)
    for q, angle in enumerate(RY_ANGLES):
        qc.ry(angle, q)
    qc.cx(0, 4)
    qc.cry(0.9, 3, 1)
    qc.cx(4, 1)
    qc.h(2)
    qc.cx(2, 0)
    if measured:
        for q in range(n):
            qc.measure(q, q)
    return qc


def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


def test_optimised_circuit_counts_match_on_two_runs():
    shots = 4000
    expected = Statevector(read_with_qiskit(skewed_circuit(measured=False)))
    probabilities = expected.probabilities_dict()
    qc = skewed_circuit(measured=True)
    optimize(qc)
    # The renumbered prefix read as a plain circuit has another distribution: the check can fail.
    plain = Statevector(read_with_qiskit(qc).remove_final_measurements(inplace=False))
    assert np.abs(plain.probabilities() - expected.probabilities()).max() > 0.05
    device = backend()
    for run in range(2):
        counts = device.run(qc, shots=shots).result().get_counts()
        assert sum(counts.values()) == shots
        for outcome in set(counts) | set(probabilities):
            p = probabilities.get(outcome, 0.0)
            observed = counts.get(outcome, 0) / shots
            assert abs(observed - p) < 5 * np.sqrt(p * (1 - p) / shots) + 2e-3, (run, outcome)


def test_optimised_circuit_statevector_matches_on_two_runs():
    expected = Statevector(read_with_qiskit(skewed_circuit(measured=False)))
    qc = skewed_circuit(measured=False)
    optimize(qc)
    device = backend()
    for run in range(2):
        state = Statevector(np.asarray(device.run(qc, shots=1).result().get_statevector()))
        assert state.equiv(expected), run
