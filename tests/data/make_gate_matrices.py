#!/usr/bin/env python3
"""Writes gate_matrices.txt and two_qubit_gate_matrices.txt: reference matrices of
the one- and two-qubit gates, evaluated by Qiskit's gate classes (numpy for u0,
which Qiskit no longer has), for a table of angles. The C++ gate-method tests
read them.

Each data line: gate name, the number of arguments, the arguments, a flag that is 1
when every argument and every sum the gate forms is exact in single precision
(only those rows are compared in single precision), then the matrix in storage
order (column by column: m00, m10, m01, m11 for 2x2), each entry as its real and
imaginary part. Numbers are written with repr, which reads back to the same double.

Two-qubit matrices come from Qiskit's Operator of a two-qubit circuit with the gate
on qubits (0, 1): qubit 0, the first argument (the control), is the low bit of the
row and column number, as in our instructions.

Run from anywhere: python3 tests/data/make_gate_matrices.py
"""
import math
import pathlib

import numpy as np
from qiskit import QuantumCircuit
from qiskit.circuit import library as gates
from qiskit.quantum_info import Operator

PI = math.pi

FIXED = {
    "h": gates.HGate, "x": gates.XGate, "y": gates.YGate, "z": gates.ZGate, "i": gates.IGate,
    "t": gates.TGate, "s": gates.SGate, "tdg": gates.TdgGate, "sdg": gates.SdgGate,
    "sx": gates.SXGate, "sxdg": gates.SXdgGate,
}

ONE_ANGLE = [0.0, 0.5, -1.25, 3.0, 7.75, 100.0, PI, PI / 2, -PI / 4, 2 * PI, 1e-9]

ANGLE_GATES = {
    "p": (gates.PhaseGate, [(a,) for a in ONE_ANGLE]),
    "rx": (gates.RXGate, [(a,) for a in ONE_ANGLE]),
    "ry": (gates.RYGate, [(a,) for a in ONE_ANGLE]),
    "rz": (gates.RZGate, [(a,) for a in ONE_ANGLE]),
    "u1": (gates.U1Gate, [(a,) for a in ONE_ANGLE]),
    "r": (gates.RGate, [(0.5, 0.25), (3.0, -1.5), (-2.5, 0.75), (0.0, 1.0), (PI, PI / 2), (PI / 3, -PI)]),
    "rv": (gates.RVGate, [(1.0, 2.0, 2.0), (0.5, 0.0, 0.0), (0.0, -0.75, 0.0), (0.0, 0.0, 1.5), (-1.0, 2.0, -2.0),
                          (2.0, 3.0, 6.0), (-3.0, 0.0, 0.0), (0.1, 0.2, 0.3), (PI, 0.0, 0.0)]),
    "u": (gates.UGate, [(0.5, 0.25, -0.75), (3.0, 1.5, 2.5), (-1.25, -2.0, 0.5), (PI, 0.0, PI),
                        (PI / 2, PI / 4, -PI / 3)]),
    "u3": (gates.U3Gate, [(0.5, 0.25, -0.75), (PI, 0.0, PI)]),
    "u2": (gates.U2Gate, [(0.0, PI), (0.25, -0.75), (1.5, 2.5), (-PI / 2, PI / 4)]),
}

U0_GAMMAS = [0.0, 0.5, PI, -7.25]

TWO_QUBIT_FIXED = {
    "cx": gates.CXGate, "cy": gates.CYGate, "cz": gates.CZGate, "ch": gates.CHGate, "cs": gates.CSGate,
    "csdg": gates.CSdgGate, "csx": gates.CSXGate, "ct": lambda: gates.TGate().control(1), "dcx": gates.DCXGate,
    "ecr": gates.ECRGate, "iswap": gates.iSwapGate, "swap": gates.SwapGate,
}

FOUR_ANGLES = [(0.5, 0.25, -0.75, 1.5), (3.0, 1.5, 2.5, -0.5), (-1.25, -2.0, 0.5, 4.0), (PI, 0.0, PI, PI / 2),
               (0.0, 0.0, 0.0, 0.0), (PI / 2, PI / 4, -PI / 3, 0.1)]
THREE_ANGLES = [(0.5, 0.25, -0.75), (3.0, 1.5, 2.5), (PI, 0.0, 0.0), (0.0, 0.0, 0.0), (PI / 2, PI / 4, -PI / 3)]

TWO_QUBIT_ANGLE_GATES = {
    "cp": (gates.CPhaseGate, [(a,) for a in ONE_ANGLE]),
    "crx": (gates.CRXGate, [(a,) for a in ONE_ANGLE]),
    "cry": (gates.CRYGate, [(a,) for a in ONE_ANGLE]),
    "crz": (gates.CRZGate, [(a,) for a in ONE_ANGLE]),
    "cu1": (gates.CU1Gate, [(a,) for a in ONE_ANGLE]),
    "cu": (gates.CUGate, FOUR_ANGLES),
    "cu3": (gates.CU3Gate, THREE_ANGLES),
    "rxx": (gates.RXXGate, [(a,) for a in ONE_ANGLE]),
    "ryy": (gates.RYYGate, [(a,) for a in ONE_ANGLE]),
    "rzx": (gates.RZXGate, [(a,) for a in ONE_ANGLE]),
    "rzz": (gates.RZZGate, [(a,) for a in ONE_ANGLE]),
}


def float_exact(values):
    return all(float(np.float32(v)) == v for v in values)


def sums_formed(name, args):
    # u, u3, cu3 and u2 add phi and lambda before their exponential; cu adds gamma too.
    if name in ("u", "u3", "cu3"):
        return [args[1] + args[2]]
    if name == "u2":
        return [args[0] + args[1]]
    if name == "cu":
        phi_gamma = args[1] + args[3]
        return [args[2] + args[3], phi_gamma, args[2] + phi_gamma]
    return []


def storage_order(matrix):
    m = np.asarray(matrix, dtype=complex)
    return list(m.flatten(order="F"))


def on_first_two_qubits(gate):
    circuit = QuantumCircuit(2)
    circuit.append(gate, [0, 1])
    return Operator(circuit).data


def line(name, args, exact, matrix):
    numbers = [repr(float(a)) for a in args]
    entries = []
    for value in storage_order(matrix):
        entries += [repr(float(value.real)), repr(float(value.imag))]
    return " ".join([name, str(len(args)), *numbers, "1" if exact else "0", *entries])


def main():
    lines = [
        "# Reference one-qubit gate matrices, written by make_gate_matrices.py from Qiskit's gate classes.",
        "# name argc args... float_exact m00.re m00.im m10.re m10.im m01.re m01.im m11.re m11.im",
    ]
    for name, cls in FIXED.items():
        lines.append(line(name, [], True, cls().to_matrix()))
    for name, (cls, table) in ANGLE_GATES.items():
        for args in table:
            exact = float_exact(list(args) + sums_formed(name, args))
            lines.append(line(name, args, exact, cls(*args).to_matrix()))
    for gamma in U0_GAMMAS:
        lines.append(line("u0", [gamma], float_exact([gamma]), np.eye(2)))
    out = pathlib.Path(__file__).with_name("gate_matrices.txt")
    out.write_text("\n".join(lines) + "\n")

    lines = [
        "# Reference two-qubit gate matrices, written by make_gate_matrices.py from Qiskit's gate classes.",
        "# name argc args... float_exact, then the 16 entries column by column, each as re im",
    ]
    for name, make in TWO_QUBIT_FIXED.items():
        lines.append(line(name, [], True, on_first_two_qubits(make())))
    for name, (cls, table) in TWO_QUBIT_ANGLE_GATES.items():
        for args in table:
            exact = float_exact(list(args) + sums_formed(name, args))
            lines.append(line(name, args, exact, on_first_two_qubits(cls(*args))))
    out = pathlib.Path(__file__).with_name("two_qubit_gate_matrices.txt")
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
