"""Programs of thousands of gate lines that read a measured value, so that
they run shot by shot from their file: their counts against Qiskit's state of
the same gates, and what their later shots cost against their first."""
import time

import pytest
from scipy import stats

import ZentrixLib as zx

quantum_info = pytest.importorskip("qiskit.quantum_info")
from qiskit import QuantumCircuit  # noqa: E402

# Five standard deviations: a false alarm about once in 3.5 million runs.
FALSE_ALARM = 5.7e-7

HEAD = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit c;\noutput bit[2] out;\n'

# Each line with its Qiskit counterpart, taken in turn: every line comes back
# hundreds of times, the same call each time.
LINES = [
    ("ry(0.37) q[0];", lambda circuit: circuit.ry(0.37, 0)),
    ("cx q[0], q[1];", lambda circuit: circuit.cx(0, 1)),
    ("rx(0.23) q[1];", lambda circuit: circuit.rx(0.23, 1)),
    ("h q[1];", lambda circuit: circuit.h(1)),
]


def program(gate_lines):
    return HEAD + "h q[0];\nc = measure q[0];\nif (c) { x q[1]; }\n" + "\n".join(gate_lines) + "\nout = measure q;\n"


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


def reference_distribution(count):
    """Half the shots measure 0 and go on from |00>, half measure 1 and go on from |11>."""
    distribution = {}
    for start in ("00", "11"):
        circuit = QuantumCircuit(2)
        if start == "11":
            circuit.x([0, 1])
        for k in range(count):
            LINES[k % len(LINES)][1](circuit)
        for key, p in quantum_info.Statevector(circuit).probabilities_dict().items():
            distribution[key] = distribution.get(key, 0.0) + p / 2
    return distribution


@pytest.mark.parametrize("max_threads", [1, 4])
def test_a_long_programs_counts_follow_its_gates(backend, tmp_path, max_threads):
    count, shots = 2000, 400
    path = tmp_path / "long.qasm"
    path.write_text(program([LINES[k % len(LINES)][0] for k in range(count)]))
    counts = backend.run(str(path), shots=shots, max_threads=max_threads).result().get_counts()
    expected = {key: p for key, p in reference_distribution(count).items() if p > 1e-9}
    assert set(counts) <= set(expected) and sum(counts.values()) == shots
    keys = sorted(expected)
    observed = [counts.get(key, 0) for key in keys]
    assert stats.chisquare(observed, [shots * expected[key] for key in keys])[1] > FALSE_ALARM


def cpu_seconds(backend, path, shots):
    """The least process time of two runs."""
    times = []
    for _ in range(2):
        start = time.process_time()
        job = backend.run(str(path), shots=shots, max_threads=1)
        assert sum(job.result().get_counts().values()) == shots
        times.append(time.process_time() - start)
    return min(times)


def test_later_shots_of_a_long_program_cost_about_what_the_first_costs(backend, tmp_path):
    # 8,192 equal lines after the read: each later shot once cost ten times the
    # first and more, growing with the lines; now it costs less than the first.
    # Nine shots against one, with room for a loaded machine.
    path = tmp_path / "equal_lines.qasm"
    path.write_text(HEAD + "c = measure q[0];\nif (c) { x q[1]; }\n" + "x q[0];\n" * 8192 + "out = measure q;\n")
    first = cpu_seconds(backend, path, 1)
    nine = cpu_seconds(backend, path, 9)
    assert nine < 30 * first, (first, nine)
