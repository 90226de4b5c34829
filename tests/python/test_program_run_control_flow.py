"""Corpus programs whose control flow reads measured values, run by
BackendV2.run as program runs, and random such programs checked against Qiskit
Aer's run of the circuit qiskit.qasm3.loads builds from the same text."""
import math
import random

import pytest
from scipy import stats

import ZentrixLib as zx
from corpus_paths import corpus_dir

EXAMPLES = corpus_dir() / "openqasm3-examples"
# Five standard deviations: a false alarm about once in 3.5 million runs.
FALSE_ALARM = 5.7e-7

E83 = ("Error E83: This circuit can't be run using the 'OpenQASM.load' or 'OpenQASM.loads' methods or using "
       "'QuantumCircuit.from_qasm_file' or 'QuantumCircuit.from_qasm_str' methods. Use 'BackendV2:run' instead.")


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


def test_teleport_moves_the_state_of_q0_to_q2(backend):
    shots = 4000
    counts = backend.run(str(EXAMPLES / "teleport.qasm"), shots=shots).result().get_counts()
    assert sum(counts.values()) == shots
    # Bits: c2 c1 c0. c2 is 1 with the probability of measuring U(0.3, 0.2, 0.1)|0> as 1.
    c2 = sum(n for bits, n in counts.items() if bits[0] == "1")
    assert stats.binomtest(c2, shots, math.sin(0.15) ** 2).pvalue > FALSE_ALARM
    for position in (1, 2):
        ones = sum(n for bits, n in counts.items() if bits[position] == "1")
        assert stats.binomtest(ones, shots, 0.5).pvalue > FALSE_ALARM


@pytest.mark.parametrize("name, outcome", [
    ("inverseqft1.qasm", "0000"),
    ("inverseqft2.qasm", "0000"),
    # c = 000 and syn = [1, 0]: the bits read syn[1] syn[0] c[2] c[1] c[0].
    ("qec.qasm", "01000"),
])
def test_corpus_programs_with_one_outcome(backend, name, outcome):
    assert backend.run(str(EXAMPLES / name), shots=200).result().get_counts() == {outcome: 200}


@pytest.mark.parametrize("name", ["teleport.qasm", "inverseqft1.qasm", "inverseqft2.qasm", "qec.qasm"])
def test_load_refuses_them_with_the_e83_report(name, capsys):
    with pytest.raises(RuntimeError):
        zx.OpenQASM().load(str(EXAMPLES / name))
    first_line = capsys.readouterr().out.splitlines()[0]
    assert first_line.startswith(E83 + " in line: ")
    assert first_line.endswith(" in the file " + str(EXAMPLES / name))


def random_program(seed):
    """A program of at most 8 qubits whose control flow reads measured values,
    written in the subset qiskit.qasm3.loads reads. Scratch bits come before
    the register c, so that our bit strings start with c as Aer's counts show it."""
    rng = random.Random(seed)
    n = rng.randint(2, 8)
    lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', f"qubit[{n}] q;", "bit s0;", "bit s1;", f"bit[{n}] c;"]

    def gate():
        kind = rng.choice(["h", "x", "rx", "ry", "rz", "cx", "cz"])
        a, b = rng.sample(range(n), 2)
        if kind in ("rx", "ry", "rz"):
            return f"{kind}({rng.uniform(0.2, 3.0):.4f}) q[{a}];"
        if kind in ("cx", "cz"):
            return f"{kind} q[{a}], q[{b}];"
        return f"{kind} q[{a}];"

    for _ in range(rng.randint(6, 14)):
        step = rng.random()
        a = rng.randrange(n)
        bit = rng.choice(["s0", "s1"])
        if step < 0.45:
            lines.append(gate())
        elif step < 0.55:
            lines.append(f"{bit} = measure q[{a}];")
        elif step < 0.62:
            lines.append(f"reset q[{a}];")
        elif step < 0.72:
            lines.append(f"{bit} = measure q[{a}];")
            lines.append(f"if ({bit}) {{ {gate()} }} else {{ {gate()} }}")
        elif step < 0.82:
            lines.append(f"c[{a}] = measure q[{a}];")
            lines.append(f"if (c == {rng.randrange(2 ** n)}) {{ {gate()} }}")
        elif step < 0.9:
            # Repeat until q[a] reads 0: ends with probability one.
            lines.append(f"ry({rng.uniform(0.4, 2.4):.4f}) q[{a}];")
            lines.append(f"{bit} = measure q[{a}];")
            lines.append(f"while ({bit}) {{ ry({rng.uniform(0.4, 2.4):.4f}) q[{a}]; {bit} = measure q[{a}]; }}")
        else:
            lines.append(f"c[{a}] = measure q[{a}];")
    lines.append("c = measure q;")
    return "\n".join(lines) + "\n"


PROGRAMS = 8


@pytest.mark.parametrize("seed", range(PROGRAMS))
def test_random_programs_agree_with_aer(backend, tmp_path, seed):
    text = random_program(seed)
    path = tmp_path / f"random{seed}.qasm"
    path.write_text(text)
    shots = 1000
    ours = backend.run(str(path), shots=shots).result().get_counts()
    width = int(text.split("qubit[")[1].split("]")[0])
    marginal = {}
    for bits, count in ours.items():
        marginal[bits[:width]] = marginal.get(bits[:width], 0) + count
    theirs = aer_counts(text, 4 * shots)
    keys = sorted(set(marginal) | set(theirs))
    table = [[marginal.get(k, 0) for k in keys], [theirs.get(k, 0) for k in keys]]
    if len(keys) == 1:
        return
    # Corrected for the number of programs.
    assert stats.chi2_contingency(table)[1] > 1e-3 / PROGRAMS, text


def aer_counts(text, shots):
    from qiskit import qasm3, transpile
    from qiskit_aer import AerSimulator

    simulator = AerSimulator()
    return simulator.run(transpile(qasm3.loads(text), simulator), shots=shots).result().get_counts()


def test_teleport_with_its_conditions_as_bits_agrees_with_aer(backend, tmp_path):
    text = (EXAMPLES / "teleport.qasm").read_text().replace("if(c0==1)", "if (c0)").replace("if(c1==1)", "if (c1)")
    path = tmp_path / "teleport_bits.qasm"
    path.write_text(text)
    ours = backend.run(str(path), shots=2000).result().get_counts()
    # Three single bits and no register: Aer's keys read c2 c1 c0, as ours do.
    theirs = aer_counts(text, 8000)
    keys = sorted(set(ours) | set(theirs))
    table = [[ours.get(k, 0) for k in keys], [theirs.get(k, 0) for k in keys]]
    assert stats.chi2_contingency(table)[1] > FALSE_ALARM
