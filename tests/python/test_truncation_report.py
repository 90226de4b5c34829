"""What a run tells about its truncation: the weight the bond cap's cuts discarded, and a
RuntimeWarning, once, when a run in the default mode (not chosen by the caller) truncates."""
import math
import random
import warnings

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.circuit.library import RXGate, RZGate
from qiskit.quantum_info import Statevector

import ZentrixLib as zx


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.fixture
def double_backend():
    # Circuits built after it are double precision, whatever an earlier test left.
    return zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


def brickwork(n, depth, seed):
    rng = random.Random(seed)
    ops = []
    for layer in range(depth):
        for q in range(n):
            ops += [("rx", (rng.uniform(0, 2 * math.pi), q)), ("rz", (rng.uniform(0, 2 * math.pi), q))]
        ops += [("cx", (q, q + 1)) for q in range(layer % 2, n - 1, 2)]
    return ops


def build(n, ops, cls):
    circuit = cls(n, n) if cls is zx.QuantumCircuit else cls(n)
    for name, args in ops:
        getattr(circuit, name)(*args)
    return circuit


CX_LEFT_CONTROLS = np.array([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 1], [0, 0, 1, 0]], dtype=complex)
ONE_QUBIT_GATES = {"rx": RXGate, "rz": RZGate}


def chain_discarded_weight(n, ops, cap):
    """The discarded weight of a chain of sites and bond values (site j between bonds j and j + 1)
    that splits each neighbour cx with numpy's SVD, keeps the values whose square is above 1e-8,
    at most cap of them, renormalised: each split drops the share s of its pair's weight and
    keeps 1 - s of what the splits before it kept."""
    sites = [np.array([1, 0], dtype=complex).reshape(1, 2, 1) for _ in range(n)]
    bonds = [np.ones(1) for _ in range(n + 1)]
    kept = 1.0
    for name, args in ops:
        if name in ONE_QUBIT_GATES:
            angle, q = args
            sites[q] = np.einsum("Ii,aib->aIb", ONE_QUBIT_GATES[name](angle).to_matrix(), sites[q])
            continue
        j = args[0]
        left, right = bonds[j], bonds[j + 2]
        theta = np.einsum("a,aib,b,bjc,c->aijc", left, sites[j], bonds[j + 1], sites[j + 1], right)
        theta = np.einsum("IJij,aijc->aIJc", CX_LEFT_CONTROLS.reshape(2, 2, 2, 2), theta)
        rows, cols = theta.shape[0], theta.shape[3]
        u, values, vh = np.linalg.svd(theta.reshape(2 * rows, 2 * cols), full_matrices=False)
        count = max(1, min(int(np.sum(values ** 2 > 1e-8)), cap))
        kept *= 1 - np.sum(values[count:] ** 2) / np.sum(values ** 2)
        sites[j] = u[:, :count].reshape(rows, 2, count) / left[:, None, None]
        sites[j + 1] = vh[:count].reshape(count, 2, cols) / right[None, None, :]
        bonds[j + 1] = values[:count] / np.linalg.norm(values[:count])
    return 1 - kept


@pytest.mark.parametrize("n, depth, cap", [(12, 8, 8), (10, 6, 4), (12, 12, 2)])
def test_discarded_weight_bounds_the_lost_fidelity(n, depth, cap):
    # Gates hold the precision in force when they are added: double, as the reference.
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    ops = brickwork(n, depth, 1)
    result = backend.run(build(n, ops, zx.QuantumCircuit), precision="double", performance="Custom",
                         threshold=cap).result()
    weight = result.get_discardedweight()
    # The splits' shares compound; their plain sum is larger by their products (0.007 to 5 here).
    assert weight == pytest.approx(chain_discarded_weight(n, ops, cap), abs=1e-10)
    exact = Statevector(build(n, ops, QiskitCircuit)).data
    lost = 1 - abs(np.vdot(exact, np.asarray(result.get_statevector()))) ** 2
    # Each cut loses at most its weight; the losses of successive cuts overlap a little.
    assert lost <= weight <= 1.5 * lost


def test_the_cuts_of_independent_pairs_compound(double_backend):
    # Two pairs cos(t)|00> + sin(t)|11>, each cut to one value at cap 1: each cut keeps cos(t)^2
    # of its pair, so the run keeps the product, and Qiskit's fidelity is that product too.
    angles = (0.6, 0.7)
    ours, theirs = zx.QuantumCircuit(4, 4), QiskitCircuit(4)
    for circuit in (ours, theirs):
        for pair, t in enumerate(angles):
            circuit.ry(2 * t, 2 * pair)
            circuit.cx(2 * pair, 2 * pair + 1)
    result = double_backend.run(ours, precision="double", performance="Custom", threshold=1).result()
    kept = math.prod(math.cos(t) ** 2 for t in angles)
    exact = Statevector(theirs).data
    assert result.get_discardedweight() == pytest.approx(1 - kept, abs=1e-12)
    assert abs(np.vdot(exact, np.asarray(result.get_statevector()))) ** 2 == pytest.approx(kept, abs=1e-12)


def test_discarded_weight_stays_a_weight_under_heavy_cuts(backend):
    result = backend.run(build(12, brickwork(12, 12, 2), zx.QuantumCircuit), precision="double",
                         performance="Custom", threshold=2).result()
    assert 0.5 < result.get_discardedweight() <= 1


def test_untruncated_run_discards_nothing(backend):
    result = backend.run(build(12, brickwork(12, 8, 1), zx.QuantumCircuit), precision="double",
                         performance="Liberal").result()
    assert result.get_discardedweight() < 1e-6


def run_and_catch(action):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        value = action()
    return value, [w for w in caught if issubclass(w.category, RuntimeWarning)]


# 17 qubits: the default mode caps the bond at 28, which this circuit exceeds.
WIDE = brickwork(17, 10, 2)


def test_default_mode_warns_once_when_it_truncates(backend):
    circuit = build(17, WIDE, zx.QuantumCircuit)
    job, caught = run_and_catch(lambda: backend.run(circuit, shots=1))
    assert len(caught) == 1
    text = str(caught[0].message)
    weight = job.result().get_discardedweight()
    assert weight > 1e-4
    for part in ('"AUTOMATIC"', "at 28", f"{weight:.3g}", "performance=", "get_discardedweight"):
        assert part in text, text
    # Once: reading the result again says nothing more.
    _, again = run_and_catch(lambda: job.result().get_counts())
    assert again == []


def test_queued_run_warns_when_its_result_is_fetched(backend):
    job, caught = run_and_catch(lambda: backend.run(build(17, WIDE, zx.QuantumCircuit), mode="async"))
    assert caught == []
    job.wait_for_final_state()
    _, caught = run_and_catch(job.result)
    assert len(caught) == 1
    _, again = run_and_catch(job.result)
    assert again == []


@pytest.mark.parametrize("options", [dict(performance="Automatic"), dict(performance="Custom", threshold=8)],
                         ids=["Automatic named", "Custom"])
def test_chosen_mode_is_not_warned_about(backend, options):
    result, caught = run_and_catch(lambda: backend.run(build(17, WIDE, zx.QuantumCircuit), **options).result())
    assert result.get_discardedweight() > 1e-4
    assert caught == []


def test_default_mode_without_truncation_does_not_warn(backend):
    # Up to 16 qubits the default mode is exact.
    _, caught = run_and_catch(lambda: backend.run(build(16, brickwork(16, 10, 3), zx.QuantumCircuit)).result())
    assert caught == []


def test_num_parameters_counts_unbound_parameters():
    theta, phi = zx.Parameter("theta"), zx.Parameter("phi")
    circuit = zx.QuantumCircuit(2, 2)
    circuit.rx(theta, 0)
    circuit.rz(phi, 1)
    circuit.ry(theta, 1)
    assert circuit.num_parameters == 2
    bound = circuit.assign_parameters({"theta": 0.5, "phi": 0.25})
    assert bound.num_parameters == 0
    assert zx.QuantumCircuit(1, 1).num_parameters == 0


def openqasm3_program(n, ops, measured_read):
    """The circuit as an OpenQASM 3 file; with measured_read a last gate depends on a
    measured value, which makes the run a program run (shot by shot)."""
    lines = ['OPENQASM 3;', 'include "stdgates.inc";', f"qubit[{n}] q;", f"bit[{n}] c;"]
    for name, args in ops:
        if name == "cx":
            lines.append(f"cx q[{args[0]}], q[{args[1]}];")
        else:
            lines.append(f"{name}({args[0]!r}) q[{args[1]}];")
    if measured_read:
        lines += ["bit b;", "b = measure q[0];", "if (b) { x q[0]; }"]
    lines.append("c = measure q;")
    return "\n".join(lines) + "\n"


@pytest.mark.parametrize("measured_read", [False, True], ids=["circuit file", "program run"])
def test_file_runs_warn_as_circuit_runs_do(backend, tmp_path, measured_read):
    path = tmp_path / "wide.qasm"
    path.write_text(openqasm3_program(17, WIDE, measured_read))
    job, caught = run_and_catch(lambda: backend.run(str(path), shots=2))
    assert len(caught) == 1
    text = str(caught[0].message)
    for part in ('"AUTOMATIC"', "at 28", "performance="):
        assert part in text, text
    _, again = run_and_catch(lambda: job.result().get_counts())
    assert again == []
    # A mode the caller names is not warned about.
    _, chosen = run_and_catch(lambda: backend.run(str(path), shots=2, performance="Automatic").result())
    assert chosen == []
