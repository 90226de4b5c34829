#!/usr/bin/env python3
"""Writes rccx_matrix.txt and rc3x_matrix.txt: the unitaries of Qiskit's relative-phase
Toffoli gates RCCXGate (controls 0, 1; target 2) and RC3XGate (controls 0, 1, 2;
target 3), which the C++ tests of the Toffoli-family blocks compare with.

One data line each, in the format of make_gate_matrices.py: gate name, 0 arguments,
the float-exact flag 0, then the matrix in storage order (column by column), each
entry as its real and imaginary part. Qubit 0 is the low bit of the row and column
number, as in our instructions.

Run from anywhere: python3 tests/data/make_relative_phase_matrices.py
"""
import pathlib

from qiskit import QuantumCircuit
from qiskit.circuit import library as gates
from qiskit.quantum_info import Operator

HERE = pathlib.Path(__file__).resolve().parent


def line(name, gate, width):
    circuit = QuantumCircuit(width)
    circuit.append(gate, list(range(width)))
    matrix = Operator(circuit).data
    entries = " ".join(f"{repr(float(z.real))} {repr(float(z.imag))}" for z in matrix.flatten(order="F"))
    return f"{name} 0 0 {entries}\n"


for name, label, gate, width in (("rccx", "RCCXGate", gates.RCCXGate(), 3), ("rc3x", "RC3XGate", gates.RC3XGate(), 4)):
    path = HERE / f"{name}_matrix.txt"
    path.write_text(f"# Written by make_relative_phase_matrices.py from Qiskit's {label}.\n"
                    + line(name, gate, width))
