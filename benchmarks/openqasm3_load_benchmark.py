"""Time to load a generated OpenQASM 3 program of 10^5 gate statements on 50
qubits (a third of them calls of a user-defined gate) with OpenQASM.loads, and
the time qiskit.qasm3.loads takes for the same text (several minutes)."""
import random
import sys
import time

import ZentrixLib as zl


def program(statements=10 ** 5, width=50, seed=1):
    rng = random.Random(seed)
    lines = ['OPENQASM 3.0;\ninclude "stdgates.inc";\n', f"qubit[{width}] q;\n",
             "gate pair(a) x0, x1 { rx(a) x0; cx x0, x1; rz(a / 2) x1; }\n"]
    for n in range(statements):
        i, j = rng.sample(range(width), 2)
        if n % 3 == 0:
            lines.append(f"pair({rng.uniform(0, 3):.4f}) q[{i}], q[{j}];\n")
        elif n % 3 == 1:
            lines.append(f"cx q[{i}], q[{j}];\n")
        else:
            lines.append(f"rz({rng.uniform(0, 3):.4f}) q[{i}];\n")
    return "".join(lines)


def main():
    text = program()
    start = time.perf_counter()
    circuit = zl.OpenQASM().loads(text)
    print(f"OpenQASM.loads: {time.perf_counter() - start:.2f} s ({circuit.size()} instructions)")
    if "--ours-only" in sys.argv:
        return
    from qiskit import qasm3

    start = time.perf_counter()
    qasm3.loads(text)
    print(f"qiskit.qasm3.loads: {time.perf_counter() - start:.2f} s")


if __name__ == "__main__":
    main()
