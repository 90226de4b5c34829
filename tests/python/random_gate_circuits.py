"""Seeded random circuits over every unitary gate kind, built both on our
QuantumCircuit and on Qiskit's, where each kind is the Qiskit gate it names."""
import random

import numpy as np

# kind: (qubit count, or (least, most) for a listed-qubit gate; number of angles)
KINDS = {
    **{name: (1, 0) for name in ["x", "y", "z", "h", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"]},
    **{name: (1, 1) for name in ["rx", "ry", "rz", "p", "u1"]},
    "u2": (1, 2), "r": (1, 2), "u3": (1, 3), "u": (1, 3), "rv": (1, 3),
    **{name: (2, 0) for name in ["cx", "cy", "cz", "ch", "cs", "csdg", "csx", "dcx", "ecr", "iswap", "swap"]},
    **{name: (2, 1) for name in ["cp", "cr1", "cu1", "crx", "cry", "crz", "rxx", "ryy", "rzx", "rzz"]},
    "cu3": (2, 3), "cu": (2, 4),
    **{name: (3, 0) for name in ["ccx", "ccz", "cswap", "rccx"]},
    **{name: (4, 0) for name in ["rcccx", "c3sqrtx", "c3x"]},
    "c4x": (5, 0),
    **{name: ((2, 6), 0) for name in ["mcx", "mcy", "mcz", "mch", "mcsgate", "mctgate"]},
    **{name: ((2, 6), 1) for name in ["mcp", "mcr1", "mcrx", "mcry", "mcrz"]},
    "mcu3": ((2, 6), 3),
    "gms": ((2, 4), 1),
    "unitary": (1, 0),
    "pauli": ((1, 3), 0),
}

# Qiskit's gate of each listed-control kind (our mcrz is the phase form, on purpose).
CONTROLLED = {"mcx": "XGate", "mcy": "YGate", "mcz": "ZGate", "mch": "HGate", "mcsgate": "SGate",
              "mctgate": "TGate", "mcp": "PhaseGate", "mcr1": "PhaseGate", "mcrx": "RXGate", "mcry": "RYGate",
              "mcrz": "PhaseGate", "mcu3": "U3Gate"}
LIBRARY = {"u1": "U1Gate", "u2": "U2Gate", "u3": "U3Gate", "r": "RGate", "rv": "RVGate", "cu3": "CU3Gate",
           "rccx": "RCCXGate", "rcccx": "RC3XGate", "c3sqrtx": "C3SXGate", "c3x": "C3XGate", "c4x": "C4XGate"}
SAME_AS = {"cr1": "cp", "cu1": "cp"}


def our_state(backend, circuit):
    """The statevector of a run; the default mode caps the bond dimension for speed, this needs the exact state."""
    job = backend.run(circuit, shots=1, precision="double", performance="HIGHESTACCURACY")
    return np.asarray(job.result().get_statevector())


def random_unitary(rng):
    z = np.array([[complex(rng.gauss(0, 1), rng.gauss(0, 1)) for _ in range(2)] for _ in range(2)])
    q, r = np.linalg.qr(z)
    return [complex(v) for v in (q * (np.diag(r) / abs(np.diag(r)))).ravel()]


def random_ops(seed, width, depth):
    """depth gates (kind, values, qubits) on width qubits, the kinds drawn uniformly."""
    rng = random.Random(seed)
    names = sorted(KINDS)
    ops = []
    for _ in range(depth):
        kind = rng.choice(names)
        qubits, angles = KINDS[kind]
        count = rng.randint(*qubits) if isinstance(qubits, tuple) else qubits
        chosen = rng.sample(range(width), count)
        values = [rng.uniform(-4, 4) for _ in range(angles)]
        if kind == "unitary":
            values = random_unitary(rng)
        elif kind == "pauli":
            values = ["".join(rng.choice("IXYZ") for _ in chosen)]
        ops.append((kind, values, chosen))
    return ops


def add_ours(qc, kind, values, qubits, **options):
    """Adds one gate to our circuit and returns it; options (a label) go to the gate method."""
    if kind in CONTROLLED or kind == "mct":
        return getattr(qc, kind)(*values, qubits[:-1], qubits[-1], **options)
    if kind in ("gms", "ms", "barrier"):
        return getattr(qc, kind)(*values, list(qubits), **options)
    if kind == "pauli":
        return qc.pauli(qubits, values[0], **options)
    return getattr(qc, kind)(*values, *qubits, **options)


def build_ours(zl, width, ops):
    qc = zl.QuantumCircuit(width, width)
    for kind, values, qubits in ops:
        add_ours(qc, kind, values, qubits)
    return qc


def build_theirs(width, ops):
    import qiskit
    from qiskit.circuit import library

    qc = qiskit.QuantumCircuit(width)
    for kind, values, qubits in ops:
        if kind in CONTROLLED:
            gate = getattr(library, CONTROLLED[kind])(*values)
            qc.append(gate.control(len(qubits) - 1, annotated=False), qubits)
        elif kind in LIBRARY:
            qc.append(getattr(library, LIBRARY[kind])(*values), qubits)
        elif kind == "gms":
            for i, a in enumerate(qubits):
                for b in qubits[i + 1:]:
                    qc.rxx(values[0], a, b)
        elif kind == "unitary":
            qc.append(library.UnitaryGate(np.array(values).reshape(2, 2)), qubits)
        elif kind == "pauli":
            # The string is read from its end: its last letter acts on the first qubit.
            for qubit, letter in zip(qubits, reversed(values[0])):
                if letter != "I":
                    getattr(qc, letter.lower())(qubit)
        else:
            getattr(qc, SAME_AS.get(kind, kind))(*values, *qubits)
    return qc
