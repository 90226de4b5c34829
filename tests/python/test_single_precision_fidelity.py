"""Single precision keeps the state of circuits full of composite gates: each run's
statevector against Qiskit Aer's, in both precisions. Precision is a process-wide
setting read when gates are built, so each precision runs in its own process."""
import json
import os
import pathlib
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from qiskit import transpile
from qiskit_aer import AerSimulator

from random_gate_circuits import KINDS, build_theirs, random_ops

BOUND = 1e-4
RANDOM_CIRCUITS = 200
DEPTH = 40

# Twelve qubits whose last gate, an mcy on an entangled state, lost 1.1 % of the
# state in single precision.
REPRODUCER = (12, [
    ("ccz", [], [1, 2, 11]), ("rz", [-0.7888339342806061], [5]), ("rzx", [-1.921476468346106], [0, 8]),
    ("rx", [1.4400213332394376], [3]), ("rz", [-1.0619706438232708], [7]), ("ry", [1.9253567546652022], [11]),
    ("csx", [], [8, 10]), ("cu1", [-2.849825855091024], [9, 0]), ("cswap", [], [2, 10, 3]),
    ("rccx", [], [7, 8, 3]), ("rzz", [1.080486167979216], [9, 6]), ("cswap", [], [5, 2, 6]),
    ("rxx", [2.5552513283233367], [4, 0]),
    ("cu", [-1.7546208942788848, 1.8909259218944081, 0.5770573279842903, -0.9095745924711656], [4, 11]),
    ("crz", [-1.2246445011718006], [3, 9]), ("y", [], [2]), ("mctgate", [], [4, 8, 2]), ("ccx", [], [5, 2, 1]),
    ("cry", [-0.04720651147511479], [1, 3]), ("rz", [0.4152293871108581], [11]), ("ccz", [], [4, 3, 9]),
    ("rx", [-3.5270652488184675], [8]), ("cz", [], [7, 2]), ("cswap", [], [1, 11, 4]), ("cx", [], [10, 7]),
    ("sdg", [], [3]), ("rcccx", [], [1, 0, 3, 2]), ("cx", [], [10, 2]),
    ("mcu3", [1.7273848447469593, 1.923581949924496, -3.7576562140951353], [11, 10, 9, 2, 3]),
    ("rzz", [-0.1674326056470692], [4, 6]), ("cz", [], [4, 11]), ("ch", [], [4, 2]),
    ("cp", [-0.8090778938218461], [3, 5]), ("rzz", [1.764726521493035], [3, 5]),
    ("crz", [-0.15916984037987447], [6, 11]), ("cr1", [-2.2473967473562215], [1, 6]), ("mcy", [], [11, 6, 2, 10]),
])


def random_circuit(seed, depth=DEPTH):
    width = 10 + seed % 5
    return width, random_ops(seed, width, depth)


# Deeper circuits whose many exchanges each dropped values up to 1e-3 in single
# precision, more than 1e-4 of the state in all.
DEEP = {"deep7": random_circuit(7, 100), "deep25": random_circuit(25, 100)}


# Runs the reproducer and the random circuits in the precision given, exactly as
# built (HIGHESTACCURACY: no bond cap), and saves their statevectors.
RUNNER = textwrap.dedent("""
    import json, sys
    import numpy as np
    import ZentrixLib as zl
    from random_gate_circuits import build_ours
    precision, circuits, out = sys.argv[1], json.loads(open(sys.argv[2]).read()), sys.argv[3]
    backend = zl.ZentrixProvider().get_backend(precision=precision)
    states = {}
    for name, (width, ops) in circuits.items():
        ops = [(kind, [complex(*v) if isinstance(v, list) else v for v in values], qubits)
               for kind, values, qubits in ops]
        job = backend.run(build_ours(zl, width, ops), shots=1, performance="HIGHESTACCURACY")
        states[name] = np.asarray(job.result().get_statevector())
    np.savez(out, **states)
""")


def json_ops(ops):
    # Complex matrix entries of the unitary gate travel as [real, imag] pairs.
    return [(kind, [[v.real, v.imag] if isinstance(v, complex) else v for v in values], qubits)
            for kind, values, qubits in ops]


# Every angle kind with angles past float's range (and one float holds only to 0.03):
# all of a gate's angles the same, powers of two where sums of them must stay exact.
HUGE_VALUES = {"2^133": 2.0 ** 133, "-2^1020": -(2.0 ** 1020), "1e6": 1000000.3}


def huge_angle_circuit(kind, value):
    qubits, angles = KINDS[kind]
    count = qubits[0] + 1 if isinstance(qubits, tuple) else qubits
    values = [value, 0.0, 0.0] if kind == "rv" else [value] * angles  # rv: a length no square overflows
    ops = [("h", [], [q]) for q in range(count)] + [("ry", [0.3 * q + 0.2], [q]) for q in range(count)]
    return count, ops + [(kind, values, list(range(count)))] + [("h", [], [q]) for q in range(count)]


HUGE = {f"{kind} {label}": huge_angle_circuit(kind, value)
        for kind in sorted(k for k, (_, angles) in KINDS.items() if angles and k != "gms")
        for label, value in HUGE_VALUES.items() if not (kind == "rv" and value < -1e300)}
RANDOM = {f"random{seed}": random_circuit(seed) for seed in range(RANDOM_CIRCUITS)}
CIRCUITS = {"reproducer": REPRODUCER, **DEEP, **HUGE, **RANDOM}


@pytest.fixture(scope="module")
def references():
    # Aer's statevector method, in one batch: the states quantum_info's Statevector gives (to
    # 1e-14), in under half its time.
    simulator = AerSimulator(method="statevector", max_parallel_threads=1)
    circuits = []
    for width, ops in CIRCUITS.values():
        circuit = build_theirs(width, ops)
        circuit.save_statevector()
        circuits.append(circuit)
    result = simulator.run(transpile(circuits, simulator, optimization_level=0, num_processes=1)).result()
    return {name: np.asarray(result.get_statevector(k)) for k, name in enumerate(CIRCUITS)}


@pytest.fixture(scope="module", params=["single", "double"])
def states(request, tmp_path_factory):
    folder = tmp_path_factory.mktemp(request.param)
    listing = folder / "circuits.json"
    listing.write_text(json.dumps({name: (width, json_ops(ops)) for name, (width, ops) in CIRCUITS.items()}))
    here = pathlib.Path(__file__).resolve().parent
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(here), *sys.path]))
    out = folder / "states.npz"
    done = subprocess.run([sys.executable, "-c", RUNNER, request.param, str(listing), str(out)],
                          capture_output=True, text=True, env=env, timeout=600)
    assert done.returncode == 0, done.stderr[-2000:]
    with np.load(out) as saved:
        return request.param, {name: saved[name] for name in saved.files}


def infidelity(reference, state):
    overlap = np.vdot(reference, state)
    return 1 - abs(overlap) ** 2 / (np.vdot(reference, reference).real * np.vdot(state, state).real)


def test_reproducer_keeps_its_state(states, references):
    precision, ours = states
    assert infidelity(references["reproducer"], ours["reproducer"]) < BOUND, precision


@pytest.mark.parametrize("name", list(DEEP))
def test_deep_circuits_keep_their_state(states, references, name):
    precision, ours = states
    assert infidelity(references[name], ours[name]) < BOUND, precision


def test_angles_of_any_size_give_the_state_double_gives(states, references):
    precision, ours = states
    losses = {name: infidelity(references[name], ours[name]) for name in HUGE}
    assert not [(name, loss) for name, loss in losses.items() if not loss < BOUND], precision


def test_random_circuits_over_every_gate_kind_keep_their_state(states, references):
    precision, ours = states
    losses = {name: infidelity(references[name], ours[name]) for name in RANDOM}
    worst = sorted(losses.items(), key=lambda item: -item[1])[:5]
    assert worst[0][1] < BOUND, (precision, worst)
