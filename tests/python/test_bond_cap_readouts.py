"""What the bond cap does to a run: the default mode keeps small circuits exact, the
readouts of a chain cut at a low cap agree with each other and with its statevector, and
its shots agree with Qiskit Aer's at the same cap."""
import numpy as np
import pytest
from qiskit import ClassicalRegister
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Statevector
from qiskit_aer import AerSimulator
from scipy.stats import chi2

import ZentrixLib as zx


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.fixture
def double_backend():
    # Circuits built after it are double precision, whatever an earlier test left.
    return zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


def bell_pairs(n):
    """Pairs (k, n-1-k) entangled across the middle: a bond of 2^(n/2) at the centre."""
    ops = [("h", (k,)) for k in range(n // 2)] + [("cx", (k, n - 1 - k)) for k in range(n // 2)]
    return n, ops


def brickwork(n, depth, seed, long_range=True):
    rng = np.random.default_rng(seed)
    ops = []
    for layer in range(depth):
        ops += [("u", (*rng.uniform(-np.pi, np.pi, 3), q)) for q in range(n)]
        ops += [("cx", (q, q + 1)) for q in range(layer % 2, n - 1, 2)]
    if long_range:
        # Gates on distant qubits too, so that the chain is reordered as well as cut.
        ops += [("cx", (0, n - 1)), ("cx", (1, n // 2))]
    return n, ops


def build(spec, measured=()):
    n, ops = spec
    ours, theirs = zx.QuantumCircuit(n, n), QiskitCircuit(n)
    for name, args in ops:
        getattr(ours, name)(*args)
        getattr(theirs, name)(*args)
    if measured:
        ours.measure(list(measured), list(range(len(measured))))
    return ours, theirs


def fidelity(state, reference):
    return abs(np.vdot(reference, np.asarray(state))) ** 2


@pytest.mark.parametrize("spec", [bell_pairs(8), bell_pairs(16), brickwork(12, 8, 3), brickwork(16, 10, 4)],
                         ids=["bell pairs 8", "bell pairs 16", "brickwork 12", "brickwork 16"])
def test_default_mode_is_exact_up_to_sixteen_qubits(backend, spec):
    ours, theirs = build(spec)
    state = backend.run(ours).result().get_statevector()
    # Single precision is the default: exact up to its rounding.
    assert fidelity(state, Statevector(theirs).data) > 1 - 1e-5


def test_highest_efficiency_still_truncates_small_circuits(backend):
    # Bell pairs would not do: the moves set each pair side by side, where it fits any cap.
    ours, theirs = build(brickwork(8, 8, 3))
    result = backend.run(ours, performance="HighestEfficiency").result()
    assert fidelity(result.get_statevector(), Statevector(theirs).data) < 0.95
    assert result.get_discardedweight() > 0.05


def marginal(state, listed):
    """Outcome probabilities of the listed qubits (bit t the t-th listed), by numpy from a statevector."""
    weights = np.abs(np.asarray(state)) ** 2
    index = np.arange(weights.size)
    outcome = sum(((index >> q) & 1) << t for t, q in enumerate(listed))
    return np.bincount(outcome, weights=weights, minlength=1 << len(listed))


CAPPED = dict(performance="Custom", threshold=4)
SUBSETS = [[3, 4, 5], [9, 2, 6], [0], [11], [1, 10]]


@pytest.fixture(scope="module")
def capped_run(backend):
    ours, theirs = build(brickwork(12, 8, 7))
    result = backend.run(ours, **CAPPED).result()
    state = np.asarray(result.get_statevector())
    # The cap really cut the state: far from the exact one.
    assert fidelity(state, Statevector(theirs).data) < 0.9
    return ours, result, state


@pytest.mark.parametrize("listed", SUBSETS, ids=str)
def test_subset_readouts_of_the_truncated_state_agree_with_each_other(capped_run, listed):
    # Each reads the block of its qubits beside the bonds the cuts left there (as Qiskit Aer's
    # matrix product state method does), not the marginals of the whole cut chain, which cuts
    # far from the block disturb; how close they come to the exact values is
    # test_truncated_readout_accuracy's.
    _, result, _ = capped_run
    probabilities = np.asarray(result.get_probabilities(qubits_list=listed))
    assert np.all(probabilities >= -1e-7) and probabilities.sum() == pytest.approx(1, abs=2e-5)
    # Z on every listed qubit: the parity of the same probabilities.
    signs = np.array([(-1) ** bin(x).count("1") for x in range(1 << len(listed))])
    value = result.get_pauliexpectationvalue("Z" * len(listed), listed, 0, 0)
    assert np.real(value) == pytest.approx(signs @ probabilities, abs=5e-5)


def test_whole_register_readout_of_the_truncated_state_is_its_statevector(capped_run):
    # The block of every qubit is the whole chain.
    _, result, state = capped_run
    listed = list(range(12))
    np.testing.assert_allclose(result.get_probabilities(qubits_list=listed), marginal(state, listed), atol=2e-5)


def test_measured_counts_follow_aers_shots_at_the_same_cap(backend):
    # Shots read the cut chain as the readouts do (and as Aer's method does), not the
    # marginals of the state the cut chain holds, which carry every cut of the run.
    listed = [2, 3, 4]
    shots = 20000
    measured, theirs = build(brickwork(12, 8, 7, long_range=False), measured=listed)
    counts = backend.run(measured, shots=shots, precision="double", **CAPPED).result().get_counts()
    ours = np.zeros(8)
    for bits, count in counts.items():
        ours[int(bits[-len(listed):], 2)] += count
    theirs.add_register(ClassicalRegister(len(listed)))
    theirs.measure(listed, list(range(len(listed))))
    simulator = AerSimulator(method="matrix_product_state", matrix_product_state_max_bond_dimension=4,
                             matrix_product_state_truncation_threshold=1e-16, seed_simulator=7)
    # More of Aer's, so that its own noise matters less.
    aer_shots = 3 * shots
    aer = np.zeros(8)
    for bits, count in simulator.run(theirs, shots=aer_shots).result().get_counts().items():
        aer[int(bits, 2)] += count
    # Two samples of sizes n and m: sum of (a m - b n)^2 / (n m (a + b)) is chi-square with 7 degrees
    # of freedom; held far below its 1e-6 tail (the marginals of the state the cut chain holds
    # give more than 50).
    mask = ours + aer > 0
    statistic = np.sum((ours[mask] * aer_shots - aer[mask] * shots) ** 2 / (shots * aer_shots * (ours[mask] + aer[mask])))
    assert statistic < chi2.isf(1e-6, 7), (ours / shots, aer / aer_shots)


def rotated_graph_state(n, seed):
    """A random 3-regular graph state with a rotation on each qubit: distant gates move the
    qubits along the chain, into an order in which the state fits under a low cap."""
    import networkx
    rng = np.random.default_rng(seed)
    graph = networkx.random_regular_graph(3, n, seed=seed)
    ops = [("h", (q,)) for q in range(n)] + [("cz", edge) for edge in graph.edges()]
    ops += [("u", (*rng.uniform(-np.pi, np.pi, 3), q)) for q in range(n)]
    return n, ops


def single_qubit_x(result, n):
    return np.array([np.real(result.get_pauliexpectationvalue("X", [q], 0, 0)) for q in range(n)])


@pytest.mark.parametrize("cap, seed", [(32, 1), (32, 2), (32, 5), (64, 3), (128, 4)])
def test_statevector_of_a_capped_run_is_the_state_it_holds_and_leaves_it(double_backend, cap, seed):
    ours, theirs = build(rotated_graph_state(16, seed))
    result = double_backend.run(ours, performance="Custom", threshold=cap, precision="double").result()
    # The run itself kept the state whole in the order it left the qubits in.
    discarded = result.get_discardedweight()
    assert discarded < 1e-12
    x_before = single_qubit_x(result, 16)
    state = result.get_statevector()
    assert fidelity(state, Statevector(theirs).data) > 1 - 1e-12
    # Reading it moved nothing: later readouts and the discarded weight are as they were.
    np.testing.assert_allclose(single_qubit_x(result, 16), x_before, atol=1e-12)
    assert result.get_discardedweight() == discarded
    np.testing.assert_allclose(result.get_probabilities(), np.abs(Statevector(theirs).data) ** 2, atol=1e-12)
    np.testing.assert_allclose(result.get_statevector(), state, atol=1e-14)
