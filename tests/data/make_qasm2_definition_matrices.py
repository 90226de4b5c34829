#!/usr/bin/env python3
"""Writes qasm2_definition_matrices.txt: Qiskit's matrices of the gates outside
qelib1.inc that the OpenQASM 2 writer defines, global phase included. The C++
writer test reads them and checks the unitary of each definition's body.

Each data line: gate name, the number of arguments, the arguments, the number of
qubits n, then the 2^n x 2^n matrix row by row, each entry as its real and
imaginary part (repr, which reads back to the same double). Qubit 0, the first
operand, is the low bit of the row and column number (Qiskit's Operator order).

Run from anywhere: python3 tests/data/make_qasm2_definition_matrices.py
"""
import math
import pathlib

import numpy as np

from qiskit.circuit import library as gates
from qiskit.quantum_info import Operator

ROWS = [
    ("r", [0.7, -1.3], gates.RGate(0.7, -1.3)),
    ("rv", [0.4, -1.1, 2.3], gates.RVGate(0.4, -1.1, 2.3)),
    ("rv", [0.0, 0.0, 0.0], gates.RVGate(0.0, 0.0, 0.0)),
    ("rv", [math.pi, 0.0, 0.0], gates.RVGate(math.pi, 0.0, 0.0)),
    ("rv", [0.0, 0.0, -5.0], gates.RVGate(0.0, 0.0, -5.0)),
    ("cs", [], gates.CSGate()),
    ("csdg", [], gates.CSdgGate()),
    ("ct", [], gates.TGate().control(1)),
    ("dcx", [], gates.DCXGate()),
    ("ecr", [], gates.ECRGate()),
    ("iswap", [], gates.iSwapGate()),
    ("ryy", [0.9], gates.RYYGate(0.9)),
    ("rzx", [-2.1], gates.RZXGate(-2.1)),
    ("ccz", [], gates.CCZGate()),
    # The arguments are the entries, (re, im) row by row: a determinant -1, a general phase, X.
    *[("unitary", [part for entry in matrix.flatten() for part in (entry.real, entry.imag)],
       gates.UnitaryGate(matrix)) for matrix in (
        np.array([[0.6j, -0.8], [-0.8, 0.6j]]),
        np.exp(0.7j) * np.array([[0.36 + 0.48j, -(0.64 - 0.48j)], [0.64 + 0.48j, 0.36 - 0.48j]]),
        np.array([[0.0, 1.0], [1.0, 0.0]]))],
    ("delay", [100.0], gates.IGate()),
]


def main():
    lines = ["# name, argument count, arguments, qubit count, matrix row by row (re im); see the script"]
    for name, args, gate in ROWS:
        matrix = Operator(gate).data
        fields = [name, str(len(args))] + [repr(float(a)) for a in args] + [str(gate.num_qubits)]
        for entry in matrix.flatten():
            fields += [repr(float(entry.real)), repr(float(entry.imag))]
        lines.append(" ".join(fields))
    path = pathlib.Path(__file__).with_name("qasm2_definition_matrices.txt")
    path.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
