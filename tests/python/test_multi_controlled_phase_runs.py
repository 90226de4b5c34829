"""Runs of circuits whose multi-controlled gates rest on a multi-controlled phase (mcp,
mcr1, mcz, mcy, mch, mcx, ...), on chains that distant gates have scrambled: states and
counts must be those of Qiskit, with and without a bond cap that truncates."""
import json
import math
import os
import pathlib
import subprocess
import sys
import textwrap

import numpy as np
import pytest
import qiskit
from qiskit.quantum_info import Statevector
from scipy import stats

import ZentrixLib as zx

OPTIONS = dict(performance="CUSTOM", threshold=256)
TOLERANCE = 1e-5
FALSE_ALARM = 5.7e-7


@pytest.fixture
def backend():
    # For each test: circuits built after it are double precision, whatever an earlier test left.
    return zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


def grover_ops(n, iterations):
    flip = [("x", (q,)) for q in range(n)]
    diffusion = [("h", (q,)) for q in range(n)] + flip
    diffusion += [("mcp", (math.pi, list(range(n - 1)), n - 1))] + flip + [("h", (q,)) for q in range(n)]
    oracle = [("x", (1,)), ("mcp", (math.pi, list(range(n - 1)), n - 1)), ("x", (1,))]
    return [("h", (q,)) for q in range(n)] + (oracle + diffusion) * iterations


# Our method, and what Qiskit calls for the same gate on (controls, target).
GATES = {
    "mcp": lambda theta: (lambda c, cs, t: c.mcp(theta, cs, t), lambda q, cs, t: q.mcp(theta, cs, t)),
    "mcr1": lambda theta: (lambda c, cs, t: c.mcr1(theta, cs, t), lambda q, cs, t: q.mcp(theta, cs, t)),
    "mcz": lambda _: (lambda c, cs, t: c.mcz(cs, t), lambda q, cs, t: q.append(qiskit.circuit.library.ZGate().control(len(cs), annotated=False), [*cs, t])),
    "mcy": lambda _: (lambda c, cs, t: c.mcy(cs, t), lambda q, cs, t: q.append(qiskit.circuit.library.YGate().control(len(cs), annotated=False), [*cs, t])),
    "mch": lambda _: (lambda c, cs, t: c.mch(cs, t), lambda q, cs, t: q.append(qiskit.circuit.library.HGate().control(len(cs), annotated=False), [*cs, t])),
    "mcsgate": lambda _: (lambda c, cs, t: c.mcsgate(cs, t), lambda q, cs, t: q.append(qiskit.circuit.library.SGate().control(len(cs), annotated=False), [*cs, t])),
    "mcx": lambda _: (lambda c, cs, t: c.mcx(cs, t), lambda q, cs, t: q.mcx(cs, t)),
    "mcu3": lambda theta: (lambda c, cs, t: c.mcu3(theta, 0.4, -0.9, cs, t),
                           lambda q, cs, t: q.append(qiskit.circuit.library.U3Gate(theta, 0.4, -0.9).control(len(cs), annotated=False), [*cs, t])),
}


def random_pair(seed, n=7, gates=10):
    """Distant gates that scramble the chain, then multi-controlled gates of every kind on random
    qubits (two to five controls, the target anywhere), with rotations between them."""
    rng = np.random.default_rng(seed)
    ours, theirs = zx.QuantumCircuit(n, n), qiskit.QuantumCircuit(n)

    def both(name, *args):
        getattr(ours, name)(*args)
        getattr(theirs, name)(*args)

    for q in range(n):
        both("ry", float(rng.uniform(0.2, 2.9)), q)
    for _ in range(8):
        a, b = (int(x) for x in rng.choice(n, 2, replace=False))
        both("cx", a, b)
        both("rz", float(rng.uniform(-3, 3)), b)
        both("ry", float(rng.uniform(-3, 3)), a)
    names = sorted(GATES)
    for g in range(gates):
        width = int(rng.integers(3, 7))
        qubits = [int(x) for x in rng.choice(n, width, replace=False)]
        controls, target = qubits[:-1], qubits[-1]
        mine, qiskits = GATES[names[g % len(names)]](float(rng.uniform(-math.pi, math.pi)))
        mine(ours, controls, target)
        qiskits(theirs, controls, target)
        both("ry", float(rng.uniform(-3, 3)), int(rng.integers(n)))
    return ours, theirs


def aligned(state, reference):
    state = np.array(state)
    k = int(np.argmax(np.abs(reference)))
    return state * (reference[k] / state[k]) / abs(reference[k] / state[k])


def test_grover_states_match_qiskit(backend):
    for n in (8, 10, 12):
        ours, theirs = zx.QuantumCircuit(n, n), qiskit.QuantumCircuit(n)
        for name, args in grover_ops(n, 3):
            getattr(ours, name)(*args)
            getattr(theirs, name)(*args)
        reference = Statevector(theirs).data
        state = backend.run(ours, shots=1, **OPTIONS).result().get_statevector()
        np.testing.assert_allclose(aligned(state, reference), reference, atol=10 * TOLERANCE, err_msg=str(n))


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_random_multi_controlled_circuits_match_qiskit(backend, seed):
    ours, theirs = random_pair(seed)
    reference = Statevector(theirs).data
    result = backend.run(ours, shots=1, **OPTIONS).result()
    np.testing.assert_allclose(aligned(result.get_statevector(), reference), reference, atol=10 * TOLERANCE)


def test_bound_parameter_phase_matches_qiskit(backend):
    ours, theirs = zx.QuantumCircuit(6, 6), qiskit.QuantumCircuit(6)
    for q in range(6):
        ours.h(q)
        theirs.h(q)
    ours.mcp(zx.Parameter("t"), [5, 0, 3], 2)
    theirs.mcp(0.8, [5, 0, 3], 2)
    ours = ours.assign_parameters({"t": 0.8})
    reference = Statevector(theirs).data
    state = backend.run(ours, shots=1, **OPTIONS).result().get_statevector()
    np.testing.assert_allclose(aligned(state, reference), reference, atol=TOLERANCE)


@pytest.mark.parametrize("case", ["grover", "random"])
def test_counts_follow_qiskit(backend, case):
    if case == "grover":
        n = 10
        ours, theirs = zx.QuantumCircuit(n, n), qiskit.QuantumCircuit(n)
        # Two iterations and a layer of rotations: no outcome dominates.
        for name, args in grover_ops(n, 2) + [("ry", (0.3 + 0.1 * q, q)) for q in range(n)]:
            getattr(ours, name)(*args)
            getattr(theirs, name)(*args)
    else:
        ours, theirs = random_pair(7)
        n = 7
    ours.measure(list(range(n)), list(range(n)))
    shots = 8000
    counts = backend.run(ours, shots=shots, **OPTIONS).result().get_counts()
    assert sum(counts.values()) == shots
    probabilities = Statevector(theirs).probabilities()
    # Outcomes expected fewer than five times share one bin.
    likely = [k for k, p in enumerate(probabilities) if p * shots >= 5]
    observed = [counts.get(format(k, f"0{n}b"), 0) for k in likely]
    expected = [probabilities[k] * shots for k in likely]
    observed.append(shots - sum(observed))
    expected.append(max(shots - sum(expected), 1.0))
    statistic = sum((o - e) ** 2 / e for o, e in zip(observed, expected))
    assert stats.chi2.sf(statistic, len(observed) - 1) > FALSE_ALARM


def test_capped_run_stays_normalised(backend):
    ours, theirs = random_pair(11, n=8, gates=12)
    result = backend.run(ours, shots=1, performance="CUSTOM", threshold=2).result()
    state = np.array(result.get_statevector())
    assert abs(np.vdot(state, state).real - 1) < 1e-6
    assert abs(sum(result.get_probabilities(qubits_list=[0, 3, 5])) - 1) < 1e-6
    # The cap did cut: the state is no longer Qiskit's.
    assert abs(np.vdot(Statevector(theirs).data, state)) < 0.999


def rss_mib():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:")) / 1024


def test_wide_phases_stay_small_and_read_in_full(backend):
    """Sixty 11-controlled phases hold about 490,000 synthesised gates, some 250 MB as
    instructions: building, copying and running the circuit must not make them, and reading
    it must still see every one of them."""
    n, blocks, controls = 12, 60, 11
    ours, theirs = zx.QuantumCircuit(n, n), qiskit.QuantumCircuit(n)
    for q in range(n):
        ours.h(q)
        theirs.h(q)
    before = rss_mib()
    for b in range(blocks):
        theta = 0.1 * (b + 1)
        ours.mcp(theta, list(range(controls)), n - 1)
        theirs.mcp(theta, list(range(controls)), n - 1)
    copy = ours.copy()
    state = backend.run(copy, shots=1, **OPTIONS).result().get_statevector()
    assert rss_mib() - before < 60
    reference = Statevector(theirs).data
    np.testing.assert_allclose(aligned(state, reference), reference, atol=10 * TOLERANCE)
    # Gray code over c controls: 2^c - 1 phase steps and a cx before every step but the first.
    assert ours.count_ops() == {"h": n, "cp": blocks * (2**controls - 1), "cx": blocks * (2**controls - 2)}
    assert ours.size() == n + blocks * (2**(controls + 1) - 3)


def test_mapped_wide_phase_matches_qiskit(backend):
    """A block of wide phases composed onto permuted qubits of a larger circuit."""
    inner_ours, inner_theirs = zx.QuantumCircuit(5), qiskit.QuantumCircuit(5)
    for circuit in (inner_ours, inner_theirs):
        circuit.mcp(0.8, [0, 1, 2, 3], 4)
        circuit.mcp(-1.9, [4, 2, 0], 1)
    qubits = [6, 2, 0, 5, 3]
    ours, theirs = zx.QuantumCircuit(7, 7), qiskit.QuantumCircuit(7)
    rng = np.random.default_rng(4)
    for q in range(7):
        angle = float(rng.uniform(-3, 3))
        ours.ry(angle, q)
        theirs.ry(angle, q)
    ours = ours.compose(inner_ours, qubits=qubits)
    theirs = theirs.compose(inner_theirs, qubits=qubits)
    reference = Statevector(theirs).data
    state = backend.run(ours, shots=1, **OPTIONS).result().get_statevector()
    np.testing.assert_allclose(aligned(state, reference), reference, atol=10 * TOLERANCE)


# ---- Every multi-controlled kind, up to eight controls, in both precisions ----

KINDS = ["mcx", "mct", "mcy", "mcz", "mch", "mcsgate", "mctgate", "mcp", "mcr1", "mcrx", "mcry", "mcrz", "mcu3",
         "control"]
CONTROL_COUNTS = [2, 3, 5, 8]
ANGLES = (0.7, -1.3, 2.1)
# The one-qubit circuit that control(k) is taken of: gates of every controlled form.
CONTROLLED_SOURCE = [("x", []), ("ry", [ANGLES[0]]), ("p", [ANGLES[1]]), ("rz", [ANGLES[2]])]


def qiskit_gate(kind):
    lib = qiskit.circuit.library
    theta, phi, lam = ANGLES
    fixed = {"mcx": lib.XGate(), "mct": lib.XGate(), "mcy": lib.YGate(), "mcz": lib.ZGate(), "mch": lib.HGate(),
             "mcsgate": lib.SGate(), "mctgate": lib.TGate()}
    if kind in fixed:
        return fixed[kind]
    if kind == "control":
        source = qiskit.QuantumCircuit(1)
        for name, angles in CONTROLLED_SOURCE:
            getattr(source, name)(*angles, 0)
        return source.to_gate()
    return {"mcp": lib.PhaseGate(theta), "mcr1": lib.PhaseGate(theta), "mcrx": lib.RXGate(theta),
            "mcry": lib.RYGate(theta), "mcrz": lib.PhaseGate(theta),  # mcrz is the phase form
            "mcu3": lib.U3Gate(theta, phi, lam)}[kind]


def precision_case(kind, count):
    """A prepared, entangled input on count + 2 qubits, then the gate on shuffled qubits."""
    rng = np.random.default_rng(100 * count + KINDS.index(kind))
    width = count + 2
    prep = [("ry", float(rng.uniform(0.3, 2.8)), q) for q in range(width)]
    prep += [("rz", float(rng.uniform(-3, 3)), q) for q in range(width)]
    qubits = [int(q) for q in rng.permutation(width)[: count + 1]]
    return {"kind": kind, "width": width, "prep": prep, "controls": qubits[:-1], "target": qubits[-1],
            "source": CONTROLLED_SOURCE}


PRECISION_RUNNER = textwrap.dedent("""
    import json, sys
    import numpy as np
    import ZentrixLib as zx
    precision, cases, out = sys.argv[1], json.loads(open(sys.argv[2]).read()), sys.argv[3]
    backend = zx.ZentrixProvider().get_backend(precision=precision)  # circuits built after it take its precision
    theta, phi, lam = (0.7, -1.3, 2.1)
    states = {}
    for name, case in cases.items():
        ours = zx.QuantumCircuit(case["width"], case["width"])
        for gate, angle, qubit in case["prep"]:
            getattr(ours, gate)(angle, qubit)
        for a, b in zip(range(case["width"] - 1), range(1, case["width"])):
            ours.cx(a, b)
        kind, cs, t = case["kind"], case["controls"], case["target"]
        if kind == "control":
            source = zx.QuantumCircuit(1)
            for gate, angles in case["source"]:
                getattr(source, gate)(*angles, 0)
            ours = ours.compose(source.control(len(cs)), qubits=cs + [t])
        elif kind == "mcu3":
            ours.mcu3(theta, phi, lam, cs, t)
        elif kind in ("mcp", "mcr1", "mcrx", "mcry", "mcrz"):
            getattr(ours, kind)(theta, cs, t)
        else:
            getattr(ours, kind)(cs, t)
        job = backend.run(ours, shots=1, performance="HIGHESTACCURACY")
        states[name] = np.asarray(job.result().get_statevector())
    np.savez(out, **states)
""")

PRECISION_CASES = {f"{kind}-{count}": precision_case(kind, count) for kind in KINDS for count in CONTROL_COUNTS}


@pytest.fixture(scope="module", params=["double", "single"])
def precision_states(request, tmp_path_factory):
    """Precision is process-wide, read when gates are built: each precision runs in a child."""
    folder = tmp_path_factory.mktemp(request.param)
    (folder / "cases.json").write_text(json.dumps(PRECISION_CASES))
    here = pathlib.Path(__file__).parent
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(here), os.environ.get("PYTHONPATH", "")]))
    subprocess.run([sys.executable, "-c", PRECISION_RUNNER, request.param, str(folder / "cases.json"),
                    str(folder / "states.npz")], check=True, env=env, timeout=600, capture_output=True)
    return request.param, np.load(folder / "states.npz")


@pytest.mark.parametrize("count", CONTROL_COUNTS)
@pytest.mark.parametrize("kind", KINDS)
def test_every_kind_matches_qiskit_in_both_precisions(precision_states, kind, count):
    precision, states = precision_states
    case = PRECISION_CASES[f"{kind}-{count}"]
    theirs = qiskit.QuantumCircuit(case["width"])
    for gate, angle, qubit in case["prep"]:
        getattr(theirs, gate)(angle, qubit)
    for a in range(case["width"] - 1):
        theirs.cx(a, a + 1)
    theirs.append(qiskit_gate(kind).control(len(case["controls"]), annotated=False),
                  case["controls"] + [case["target"]])
    reference = Statevector(theirs).data
    state = states[f"{kind}-{count}"]
    # The same state, global phase included: a controlled gate has no phase of its own to lose.
    np.testing.assert_allclose(state, reference, atol=1e-9 if precision == "double" else 1e-4, err_msg=precision)
