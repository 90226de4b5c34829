#!/usr/bin/env python3
"""Writes query_reference.txt: state queries of random states evaluated by Qiskit's
Statevector (probabilities, Pauli expectation values) and by numpy (reduced density
matrices), for qubit lists in every order, with and without gaps. The C++ engine
tests load each state into an engine and compare.

Lines, numbers written with repr:
  state N a0.re a0.im a1.re a1.im ...          (2^N amplitudes, qubit q = bit q)
  probabilities K q1 .. qK p0 p1 ...           (bit t of the outcome = t-th listed qubit)
  density K q1 .. qK r00.re r00.im r01.re ...  (row by row, same outcome order)
  pauli K q1 .. qK LABEL re im                 (last letter on the first listed qubit)
Every query line belongs to the state line above it.

Run from anywhere: python3 tests/data/engine_queries/make_query_reference.py
"""
import pathlib

import numpy as np
from qiskit.quantum_info import Pauli, Statevector, random_statevector

CASES = [
    (3, 11, [[0, 1, 2], [2, 0, 1], [1], [0, 2], [2, 0]], ["XYZ", "ZIX", "YY", "IZ"]),
    (5, 12, [[0, 1, 2, 3, 4], [3, 1], [4, 0, 2], [1, 2, 3], [3, 2]], ["XXYZZ", "ZY", "YXZ", "IXY"]),
    (7, 13, [[6, 0], [2, 3, 4, 5], [5, 3, 1, 0], [6]], ["ZXYZ", "YY", "XIZY", "X"]),
]


def reduced_density(amplitudes, n, qubits):
    # psi as a tensor with axis j = qubit n-1-j; move the listed qubits to the front in
    # reverse list order so that the last listed qubit is the most significant.
    psi = np.asarray(amplitudes).reshape([2] * n)
    listed_axes = [n - 1 - q for q in reversed(qubits)]
    rest_axes = [a for a in range(n) if a not in listed_axes]
    m = np.transpose(psi, listed_axes + rest_axes).reshape(2 ** len(qubits), -1)
    return m @ m.conj().T


def numbers(values):
    return " ".join(repr(float(v)) for v in values)


def complex_numbers(values):
    return " ".join(f"{float(v.real)!r} {float(v.imag)!r}" for v in values)


def main():
    lines = []
    for n, seed, lists, labels in CASES:
        sv = random_statevector(2 ** n, seed=seed)
        amplitudes = sv.data
        lines.append(f"state {n} {complex_numbers(amplitudes)}")
        for qubits in lists:
            head = f"{len(qubits)} {' '.join(map(str, qubits))}"
            lines.append(f"probabilities {head} {numbers(sv.probabilities(qubits))}")
            rho = reduced_density(amplitudes, n, qubits)
            lines.append(f"density {head} {complex_numbers(rho.reshape(-1))}")
        for qubits in lists:
            for label in labels:
                if len(label) != len(qubits):
                    continue
                value = Statevector(amplitudes).expectation_value(Pauli(label), qubits)
                lines.append(f"pauli {len(qubits)} {' '.join(map(str, qubits))} {label} "
                             f"{complex_numbers([complex(value)])}")
    path = pathlib.Path(__file__).with_name("query_reference.txt")
    path.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
