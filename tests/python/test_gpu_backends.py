"""The GPU backends against Qiskit; skipped where no GPU is found (the backend falls back to the CPU)."""
import math

import numpy as np
import pytest
from qiskit.quantum_info import Statevector

import ZentrixLib as zx
from test_backend_runs import CIRCUITS, ghz


def gpu_backend(name):
    backend = zx.ZentrixProvider().get_backend(name)
    if backend.name != name:
        pytest.skip("no GPU on this machine")
    return backend


RUNS = [("birch_zentrix", True), ("birch_zentrix", False), ("maple_zentrix", True)]


@pytest.mark.parametrize("name, transfer", RUNS)
@pytest.mark.parametrize("circuit, make", CIRCUITS)
def test_gpu_statevectors_agree_with_qiskit(name, transfer, circuit, make):
    backend = gpu_backend(name)
    ours, theirs = make()
    result = backend.run(ours, precision="double", transfer_to_cpu=transfer).result()
    assert result.success
    reference = Statevector(theirs)
    state = np.array(result.get_statevector())
    k = int(np.argmax(np.abs(reference.data)))
    state = state * (reference.data[k] / state[k]) / abs(reference.data[k] / state[k])
    np.testing.assert_allclose(state, reference.data, atol=1e-6)


@pytest.mark.parametrize("name, transfer", RUNS)
@pytest.mark.parametrize("shots", [1, 1000])
def test_gpu_counts_follow_the_distribution(name, transfer, shots):
    backend = gpu_backend(name)
    ours, _ = ghz(3)
    ours.measure([0, 1, 2], [0, 1, 2])
    counts = backend.run(ours, shots=shots, transfer_to_cpu=transfer).result().get_counts()
    assert set(counts) <= {"000", "111"} and sum(counts.values()) == shots
    if shots > 1:
        assert abs(counts.get("000", 0) - shots / 2) < 5 * math.sqrt(shots / 4)
