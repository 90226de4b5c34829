"""States no result can honestly be read from, truncated states, and readouts
too large for the machine: a run or readout either gives the values of the
normalised state or fails with a clear error, never a made-up success."""
import json
import os
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import ZentrixLib as zx

NOT_FINITE = "Invalid quantum state: probabilities are not finite."
ZERO = "Invalid quantum state: probabilities sum to zero."
# A run fails with the reason numbered as a run failure.
RUN_FAILURE = "Error E80: There was an error executing the quantum circuit. "


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


def one_qubit(prepare):
    circuit = zx.QuantumCircuit(1, 1)
    prepare(circuit)
    circuit.measure(0, 0)
    return circuit


def guided_to_no_weight():
    circuit = zx.QuantumCircuit(2, 2)
    circuit.x(0)
    circuit.h(1)
    circuit.measure([0, 1], [0, 1])
    return circuit


# Gate methods and the OpenQASM readers refuse values that are not finite and matrices that
# are not unitary; a state without usable probabilities still comes from a guided outcome of
# no weight (|1> measured as 0).
# (label, circuit maker, run options, the run's text)
INVALID_STATES = [
    ("guided to no weight", lambda: one_qubit(lambda c: c.x(0)), {"guide": ["0"]}, RUN_FAILURE + ZERO),
    ("two qubits guided to no weight", guided_to_no_weight, {"guide": ["00"]}, RUN_FAILURE + ZERO),
]


@pytest.mark.parametrize("label, make, options, text", INVALID_STATES, ids=[case[0] for case in INVALID_STATES])
@pytest.mark.parametrize("shots", [1, 100])  # one measured shot, and shots drawn from the backup
def test_invalid_states_fail_the_run_and_count_nothing(backend, label, make, options, text, shots):
    with pytest.raises(RuntimeError) as error:
        backend.run(make(), shots=shots, quiet=True, precision="double", **options)
    assert str(error.value) == text
    job = backend.run(make(), shots=shots, mode="async", precision="double", **options)
    job.wait_for_final_state(wait=0.01)
    assert job.status() == zx.JobStatus.ERROR
    result = job.result()
    assert not result.success and result.get_counts() == {}


def test_probability_queries_of_a_failed_run_fail(backend):
    job = backend.run(guided_to_no_weight(), shots=1, mode="async", precision="double", guide=["00"])
    job.wait_for_final_state(wait=0.01)
    assert job.status() == zx.JobStatus.ERROR
    result = job.result()
    for query in (lambda: result.get_probabilities(), lambda: result.get_probabilities(qubits_list=[0]),
                  lambda: result.get_densitymatrix(), lambda: result.get_pauliexpectationvalue("ZZ", [0, 1], 0, 0),
                  lambda: result.get_statevector()):
        with pytest.raises(RuntimeError):
            query()


TRUNCATION_SCRIPT = textwrap.dedent("""
    import json, sys
    import numpy as np
    import ZentrixLib as zx

    precision = sys.argv[1]
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision=precision)
    rng = np.random.default_rng(11)

    def brickwork(n=14, depth=12):
        circuit = zx.QuantumCircuit(n, n)
        for layer in range(depth):
            for q in range(n):
                circuit.u(*rng.uniform(-np.pi, np.pi, 3), q)
            for q in range(layer % 2, n - 1, 2):
                circuit.cx(q, q + 1)
        return circuit

    outcome = {}
    for label, options in [("default", {}), ("threshold 4", {"performance": "Custom", "threshold": 4})]:
        circuit = brickwork()  # kept alive: the expectation value reads it
        result = backend.run(circuit, shots=1, quiet=True, **options).result()
        probabilities = np.array(result.get_probabilities())
        state = np.array(result.get_statevector())
        marginal = np.array(result.get_probabilities(qubits_list=[3, 4, 5]))
        z0 = result.get_pauliexpectationvalue("Z" * 14, list(range(14)), 0, 0)
        signs = np.array([(-1) ** bin(i).count("1") for i in range(1 << 14)])
        outcome[label] = {
            "sum": float(probabilities.sum()), "norm": float(np.linalg.norm(state)),
            "marginal sum": float(marginal.sum()),
            "probabilities vs statevector": float(np.abs(probabilities - np.abs(state) ** 2).max()),
            "parity": [float(np.real(z0)), float(signs @ probabilities)],
            "fidelity": result.get_fidelity(), "first amplitude": abs(state[0]) ** 2,
        }
    print(json.dumps(outcome))
""")


@pytest.mark.parametrize("precision, bound", [("double", 1e-12), ("single", 1e-5)])
def test_truncated_states_read_out_normalised(precision, bound):
    # Precision is process-wide: a process of its own.
    done = subprocess.run([sys.executable, "-c", TRUNCATION_SCRIPT, precision], capture_output=True, text=True,
                          env=dict(os.environ), timeout=300)
    assert done.returncode == 0, done.stderr
    outcome = json.loads(done.stdout.strip().splitlines()[-1])
    for label, values in outcome.items():
        assert abs(values["sum"] - 1) < bound, label
        assert abs(values["norm"] - 1) < bound, label
        assert abs(values["marginal sum"] - 1) < bound, label
        assert values["probabilities vs statevector"] < 10 * bound, label
        # Z on every qubit over the whole register: the parity of the normalised probabilities.
        assert values["parity"][0] == pytest.approx(values["parity"][1], abs=100 * bound), label
        # The amplitude walk reads the same normalised state.
        assert values["fidelity"] == pytest.approx(values["first amplitude"], abs=100 * bound), label


@pytest.mark.parametrize("qubits, read, what", [
    (40, lambda result: result.get_probabilities(), "probabilities"),
    (62, lambda result: result.get_probabilities(), "probabilities"),
    (70, lambda result: result.get_probabilities(), "probabilities"),
    (20, lambda result: result.get_densitymatrix(), "density matrix"),
])
def test_readouts_too_large_for_the_machine_are_refused_at_once(backend, qubits, read, what):
    circuit = zx.QuantumCircuit(qubits, qubits)
    circuit.h(0)
    result = backend.run(circuit, shots=1, quiet=True, precision="double").result()
    # In the calling thread's CPU time, which neither other processes nor other threads stretch.
    started = time.thread_time()
    with pytest.raises(RuntimeError) as error:
        read(result)
    assert time.thread_time() - started < 2
    text = str(error.value)
    assert text.startswith(f"Insufficient memory for the {what}: it needs ") and " bytes" in text


def test_readouts_the_machine_can_hold_still_work(backend):
    circuit = zx.QuantumCircuit(3, 3)
    circuit.h(0)
    circuit.cx(0, 2)
    result = backend.run(circuit, shots=1, quiet=True, precision="double").result()
    np.testing.assert_allclose(result.get_probabilities(), [0.5, 0, 0, 0, 0, 0.5, 0, 0], atol=1e-12)
    np.testing.assert_allclose(np.array(result.get_densitymatrix())[5, 0], 0.5, atol=1e-12)


READOUT_UNDER_LIMITS = textwrap.dedent("""
    import resource
    import ZentrixLib as zx
    circuit = zx.QuantumCircuit(22, 22)
    for qubit in range(22):
        circuit.h(qubit)
    result = zx.ZentrixProvider().get_backend("cedar_zentrix").run(circuit, shots=1, precision="double").result()
    def used():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * resource.getpagesize()
    hard = resource.getrlimit(resource.RLIMIT_AS)[1]
    result.get_probabilities()  # the engine's threads start before any limit
    # From too little for the engine's list to enough for both it and Python's:
    # the values are made in C++ (32 MB) and then as Python floats (about 130 MB).
    # More room than the first that holds both reads as that one did.
    for headroom_mb in range(16, 260, 12):
        resource.setrlimit(resource.RLIMIT_AS, (used() + (headroom_mb << 20), hard))
        try:
            outcome = "read %d" % len(result.get_probabilities())
        except BaseException as error:
            outcome = type(error).__name__
        resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
        print(outcome)
        if outcome.startswith("read"):
            break
""")


def test_a_readout_that_runs_out_of_memory_is_memory_error():
    # The timeout only ends a hang: the child takes a few seconds of CPU.
    child = subprocess.run([sys.executable, "-c", READOUT_UNDER_LIMITS], capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    outcomes = child.stdout.split()
    assert set(outcomes) <= {"MemoryError", "read", str(1 << 22)}, outcomes
    assert "MemoryError" in outcomes and str(1 << 22) in outcomes
