"""Writes every output the gate table feeds, for seeded random circuits over all
gate kinds and for every reader gate word under each modifier, to one text file.

Run it on two builds and compare the files byte for byte (cmp): a change that
only moves where gate facts live must leave both as they were. What the module
prints itself (drawings, reader errors) goes to standard output: keep it too.

    PYTHONPATH=build/dev python3 scripts/gate_output_snapshot.py out.txt > printed.txt
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))

import ZentrixLib as zl  # noqa: E402
from random_gate_circuits import KINDS, build_ours, random_ops  # noqa: E402

# Every gate word of the readers with its qubit and value counts.
WORDS = {
    **{w: (1, 0) for w in ["h", "x", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"]},
    **{w: (1, 1) for w in ["rx", "ry", "rz", "p", "phase", "u1", "u0"]},
    "u2": (1, 2), "r": (1, 2), "u3": (1, 3), "u": (1, 3), "U": (1, 3), "rv": (1, 3),
    **{w: (2, 0) for w in ["cx", "CX", "cnot", "cy", "cz", "ch", "cs", "csdg", "csx", "ct", "dcx", "ecr",
                           "iswap", "swap"]},
    **{w: (2, 1) for w in ["cp", "cphase", "cu1", "crx", "cry", "crz", "rxx", "ryy", "rzx", "rzz"]},
    "cu3": (2, 3), "cu": (2, 4),
    **{w: (3, 0) for w in ["ccx", "cswap", "rccx"]},
    **{w: (4, 0) for w in ["rc3x", "c3sqrtx", "c3x"]},
    "c4x": (5, 0),
}
MODIFIERS = ["", "inv @ ", "pow(2) @ ", "ctrl @ ", "negctrl @ ", "ctrl(2) @ ", "ctrl(3) @ ", "ctrl(4) @ ",
             "inv @ ctrl @ ", "ctrl @ inv @ "]
VALUES = [0.3, -1.1, 0.7, 2.2]


def attempt(out, title, make):
    try:
        text = make()
    except Exception as error:  # the refusal is an output too
        text = f"{type(error).__name__}: {error}"
    out.write(f"== {title}\n{text}\n")


def state_text(backend, circuit):
    c = circuit.copy()
    c.remove_final_measurements(True)
    result = backend.run(c, shots=1, precision="double", performance="HIGHESTACCURACY").result()
    return repr([complex(v) for v in result.get_statevector()])


def probabilities_text(backend, circuit):
    c = circuit.copy()
    c.remove_final_measurements(True)
    result = backend.run(c, shots=1, precision="single").result()
    return repr(result.get_probabilities())


def circuit_outputs(out, backend, name, qc):
    attempt(out, f"{name} qasm", qc.qasm)
    attempt(out, f"{name} qasm3", qc.qasm3)
    attempt(out, f"{name} draw", lambda: str(qc.draw()))
    attempt(out, f"{name} state", lambda: state_text(backend, qc))
    attempt(out, f"{name} probabilities", lambda: probabilities_text(backend, qc))
    attempt(out, f"{name} inverse", lambda: qc.inverse().qasm())
    attempt(out, f"{name} control", lambda: qc.control(1).qasm())
    attempt(out, f"{name} qasm2 read", lambda: zl.QuantumCircuit.from_qasm_str(qc.qasm()).qasm())
    attempt(out, f"{name} qasm3 read", lambda: zl.OpenQASM().loads(qc.qasm3()).qasm())


def word_statement(word, modifier, extra_values=0):
    qubits, values = WORDS[word]
    values = max(values + extra_values, 0)
    controls = 0
    for part in modifier.split("@"):
        part = part.strip()
        if part.startswith("ctrl") or part.startswith("negctrl"):
            controls += int(part[part.index("(") + 1:-1]) if "(" in part else 1
    args = f"({', '.join(str(v) for v in VALUES[:values])})" if values else ""
    operands = ", ".join(f"q[{k}]" for k in range(controls + qubits))
    return f"{modifier}{word}{args} {operands};"


def main(path):
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    with open(path, "w", encoding="utf-8") as out:
        for seed in range(24):
            ops = random_ops(seed, 6, 40)
            circuit_outputs(out, backend, f"random {seed}", build_ours(zl, 6, ops))
        for kind in sorted(KINDS):
            ops = [op for seed in range(200) for op in random_ops(seed, 6, 8) if op[0] == kind][:2]
            circuit_outputs(out, backend, f"kind {kind}", build_ours(zl, 6, ops))
        # Parameterised multi-controlled gates, bound after the synthesis, in both precisions.
        for method, values in [("mcp", 1), ("mcrx", 1), ("mcry", 1), ("mcrz", 1), ("mcu3", 3)]:
            names = [zl.Parameter(f"a{k}") for k in range(values)]
            qc = zl.QuantumCircuit(5, 5)
            for q in range(5):
                qc.h(q)
            getattr(qc, method)(*names, [4, 0, 3], 1)
            bound = qc.assign_parameters({f"a{k}": 0.3 + 0.4 * k for k in range(values)})
            circuit_outputs(out, backend, f"bound {method}", bound)
        header = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[9] q;\n'
        for word in WORDS:
            for modifier in MODIFIERS:
                text = header + word_statement(word, modifier) + "\n"
                attempt(out, f"qasm3 {text!r}", lambda: zl.OpenQASM().loads(text).qasm())
            # One value too many or too few, under the modifiers that change the gate.
            for modifier in ["ctrl @ ", "negctrl @ ", "inv @ "]:
                for extra in [-1, 1]:
                    text = header + word_statement(word, modifier, extra) + "\n"
                    attempt(out, f"qasm3 {text!r}", lambda: zl.OpenQASM().loads(text).qasm())
            qubits, values = WORDS[word]
            args = f"({', '.join(str(v) for v in VALUES[:values])})" if values else ""
            text = f'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[9];\n{word}{args} ' + \
                ", ".join(f"q[{k}]" for k in range(qubits)) + ";\n"
            attempt(out, f"qasm2 {text!r}", lambda: zl.QuantumCircuit.from_qasm_str(text).qasm())


if __name__ == "__main__":
    main(sys.argv[1])
