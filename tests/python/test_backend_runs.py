"""Running circuits through provider, backend and job, checked against Qiskit."""
import math
import random

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Pauli, Statevector

import ZentrixLib as zx


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


def build(n, ops):
    """The same gate list on our circuit and on Qiskit's."""
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)
    for name, args in ops:
        getattr(ours, name)(*args)
        getattr(theirs, name)(*args)
    return ours, theirs


def bell():
    return build(2, [("h", (0,)), ("cx", (0, 1))])


def ghz(n):
    return build(n, [("h", (0,))] + [("cx", (q, q + 1)) for q in range(n - 1)])


def random_circuit(n, depth, seed):
    rng = random.Random(seed)
    ops = []
    for _ in range(depth):
        kind = rng.choice(["h", "rx", "ry", "rz", "cx", "cz", "swap", "t", "sx"])
        a, b = rng.sample(range(n), 2)
        if kind in ("rx", "ry", "rz"):
            ops.append((kind, (rng.uniform(-math.pi, math.pi), a)))
        elif kind in ("cx", "cz", "swap"):
            ops.append((kind, (a, b)))
        else:
            ops.append((kind, (a,)))
    return build(n, ops)


CIRCUITS = [("bell", bell), ("ghz5", lambda: ghz(5))] + [
    (f"random{seed}", lambda seed=seed: random_circuit(4 + seed % 3, 40, seed)) for seed in range(4)]


@pytest.mark.parametrize("mode", ["sync", "async"])
@pytest.mark.parametrize("name, make", CIRCUITS)
def test_measurement_free_runs_agree_with_qiskit(backend, name, make, mode):
    ours, theirs = make()
    job = backend.run(ours, mode=mode, precision="double")
    if mode == "async":
        job.wait_for_final_state(wait=0.01)
    result = job.result()
    assert job.status() == zx.JobStatus.DONE and result.success
    reference = Statevector(theirs)
    state = np.array(result.get_statevector())
    # Global phase is free: align on the largest reference amplitude.
    k = int(np.argmax(np.abs(reference.data)))
    state = state * (reference.data[k] / state[k]) / abs(reference.data[k] / state[k])
    np.testing.assert_allclose(state, reference.data, atol=1e-6)
    np.testing.assert_allclose(result.get_probabilities(), reference.probabilities(), atol=1e-6)
    n = theirs.num_qubits
    for label in ["Z" * n, "X" + "Y" * (n - 2) + "Z", "I" * (n - 1) + "X"]:
        expected = reference.expectation_value(Pauli(label))
        value = result.get_pauliexpectationvalue(label, list(range(n)), 0, 0)
        assert abs(value - expected) < 1e-6, label


@pytest.mark.parametrize("mode", ["sync", "async"])
def test_measured_ghz_counts_and_memory(backend, mode):
    ours, _ = ghz(3)
    ours.measure([0, 1, 2], [0, 1, 2])
    job = backend.run(ours, shots=2000, mode=mode)
    job.wait_for_final_state(wait=0.01)
    result = job.result()
    counts = result.get_counts()
    assert set(counts) == {"000", "111"} and sum(counts.values()) == 2000
    assert abs(counts["000"] - 1000) < 5 * math.sqrt(500)  # five standard deviations
    memory = result.get_memory()
    assert len(memory) == 2000 and {m: memory.count(m) for m in set(memory)} == counts


def test_measured_bits_follow_qiskit_order(backend):
    qc = zx.QuantumCircuit(3, 3)
    qc.x(0)
    qc.x(2)
    qc.measure([0, 1, 2], [0, 1, 2])
    assert backend.run(qc, shots=5).result().get_counts() == {"101": 5}


def test_async_jobs_run_the_circuit_as_submitted(backend):
    qc = zx.QuantumCircuit(6, 6)
    jobs = []
    for k in range(50):
        qc.measure(list(range(6)), list(range(6)))
        jobs.append((k, backend.run(qc, shots=3, mode="async")))
        # Changing the live circuit must not reach the queued copy.
        qc.x(k % 6)
    state = [0] * 6
    for k, job in jobs:
        job.wait_for_final_state(wait=0.01)
        bits = "".join(str(b) for b in reversed(state))
        assert job.result().get_counts() == {bits: 3}, k
        state[k % 6] ^= 1


def test_many_small_async_jobs_complete(backend):
    qc = zx.QuantumCircuit(2, 2)
    qc.h(0)
    qc.measure([0, 1], [0, 1])
    jobs = [backend.run(qc, shots=1, mode="async") for _ in range(1000)]
    for job in jobs:
        job.wait_for_final_state(timeout=60, wait=0.01)
    assert all(job.done() for job in jobs)
    first = int(jobs[0].job_id)
    assert [job.job_id for job in jobs] == [str(first + k) for k in range(1000)]


def test_job_ids_and_result_texts(backend):
    # Job numbers belong to the process (the numbering of a fresh process is pinned in
    # test_jobs_and_provider): every job, synchronous or queued, takes the next one.
    fresh = zx.ZentrixProvider().get_backend()
    qc = zx.QuantumCircuit(1, 1)
    other = zx.ZentrixProvider().get_backend()
    ids = [int(fresh.run(qc).job_id), int(other.run(qc).job_id)]
    first = fresh.run(qc, mode="async")
    second = fresh.run(qc, mode="async")
    ids += [int(first.job_id), int(second.job_id)]
    assert ids == list(range(ids[0], ids[0] + 4))
    second.wait_for_final_state(wait=0.01)
    result = second.result()
    number = second.job_id
    assert (result.qobj_id, result.job_id, result.status, result.header) == (number, number, "Functional", "")
    assert second.result() is result
    assert second.backend() is fresh
    assert str(second) == f"Job(backend_name = cedar_zentrix,backend_version = 0.12.2,Job ID = {number},Job Status = Done)"


def test_parameterised_circuit_is_refused_after_settings_are_written(backend, tmp_path):
    qc = zx.QuantumCircuit(1, 1)
    qc.rx(zx.Parameter("theta"), 0)
    with pytest.raises(RuntimeError, match="This quantum circuit is parameterized. Assign values"):
        backend.run(qc, file=str(tmp_path / "out.txt"))


def test_data_file_in_missing_directories_is_written(backend, tmp_path):
    qc = zx.QuantumCircuit(1, 1)
    qc.x(0)
    qc.measure(0, 0)
    target = tmp_path / "a" / "b" / "shots.txt"
    backend.run(qc, shots=3, file=str(target))
    assert target.read_text().split() == ["1", "1", "1"]


def test_sync_run_refused_while_a_job_waits(backend):
    slow = zx.QuantumCircuit(12, 12)
    for layer in range(30):
        for q in range(12):
            slow.rx(0.1 * (q + layer), q)
        for q in range(layer % 2, 11, 2):
            slow.cx(q, q + 1)
    fresh = zx.ZentrixProvider().get_backend()
    jobs = [fresh.run(slow, mode="async") for _ in range(3)]
    with pytest.raises(RuntimeError, match="The execution queue is not empty. Wait for completion or execute in async mode."):
        fresh.run(zx.QuantumCircuit(1, 1))
    for job in jobs:
        job.wait_for_final_state(wait=0.01)


def test_condition_on_a_missing_classical_bit_fails_the_run(backend):
    qc = zx.QuantumCircuit(2, 4)
    qc.h(0)
    qc.x(1).c_if(9, 1)
    qc.measure(0, 0)
    with pytest.raises(RuntimeError, match="^Invalid Classical Bit Index: 9$"):
        backend.run(qc, shots=10)
