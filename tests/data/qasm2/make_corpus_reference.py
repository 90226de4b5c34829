#!/usr/bin/env python3
"""Reference for the QASM 2 corpus test, written by Qiskit's OpenQASM 2 reader.

For every .qasm file of the small QASMBench circuits: the qubit and classical bit
counts, the number of operations, a 64-bit FNV-1a hash of their canonical text
(the sequence of names, qubits, classical bits and conditions), and the sum of
the absolute values of all angles; or "refused" when Qiskit refuses the file.

Normalisation: gates a file defines are replaced by their bodies (at any depth),
a barrier counts once per qubit, u3 is named u, id is named i, and an if
statement gives its body's operations, each carrying the condition.

Run: python3 make_corpus_reference.py ../corpus > corpus_reference.txt
"""
import pathlib
import sys

import qiskit.qasm2
from qiskit.circuit import Clbit, ClassicalRegister

NAMES = {"u3": "u", "id": "i", "cnot": "cx"}
# Operations the importer applies through a gate method of its own.
LEAVES = {
    "h", "x", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id", "rx", "ry", "rz", "p", "u0", "u1", "u2", "u3",
    "u", "cx", "cy", "cz", "ch", "csx", "swap", "iswap", "ecr", "cp", "crx", "cry", "crz", "cu1", "cu3", "cu", "rxx",
    "rzz", "ccx", "rccx", "cswap", "c3x", "rc3x", "c3sqrtx", "c4x", "measure", "reset", "barrier", "delay",
}


def fnv1a(text, value=0xCBF29CE484222325):
    for byte in text.encode():
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def operations(circuit, qubits, clbits, condition, out):
    for instruction in circuit.data:
        op = instruction.operation
        q = [qubits[circuit.find_bit(b).index] for b in instruction.qubits]
        c = [clbits[circuit.find_bit(b).index] for b in instruction.clbits]
        if op.name == "if_else":
            target, value = op.condition
            if isinstance(target, ClassicalRegister):
                text = f" if {target.name}=={value}"
            elif isinstance(target, Clbit):
                text = f" if bit {c[instruction.clbits.index(target)]}=={value}"
            else:
                raise ValueError("unexpected condition")
            operations(op.params[0], q, c, text, out)
        elif op.name not in LEAVES:
            operations(op.definition, q, c, condition, out)
        elif op.name == "barrier":
            out.extend((f"barrier {qubit}{condition}", []) for qubit in q)
        else:
            text = NAMES.get(op.name, op.name) + "".join(f" {qubit}" for qubit in q)
            text += "".join(f" -> {clbit}" for clbit in c) + condition
            out.append((text, [float(p) for p in op.params]))


def main(corpus):
    root = pathlib.Path(corpus) / "qasmbench" / "small"
    for path in sorted(root.rglob("*.qasm")):
        name = path.relative_to(root).as_posix()
        try:
            circuit = qiskit.qasm2.load(str(path), custom_instructions=qiskit.qasm2.LEGACY_CUSTOM_INSTRUCTIONS)
        except qiskit.qasm2.QASM2ParseError:
            print(name, "refused")
            continue
        out = []
        operations(circuit, list(range(circuit.num_qubits)), list(range(circuit.num_clbits)), "", out)
        digest = 0xCBF29CE484222325
        for text, _ in out:
            digest = fnv1a(text + "\n", digest)
        angles = sum(abs(p) for _, params in out for p in params)
        print(name, circuit.num_qubits, circuit.num_clbits, len(out), f"{digest:016x}", repr(angles))


if __name__ == "__main__":
    main(sys.argv[1])
