"""Programs that read measured values while they run, run shot by shot by
BackendV2.run from their file, against Qiskit Aer's counts of the same
circuit: random dynamic circuits built in Qiskit and written by
qiskit.qasm3.dumps, and our own circuits with c_if conditions written by
qasm3()."""
import random
import re

import pytest
from scipy import stats

import ZentrixLib as zl

qiskit = pytest.importorskip("qiskit")
qiskit_aer = pytest.importorskip("qiskit_aer")
from qiskit import ClassicalRegister, QuantumCircuit, QuantumRegister, qasm3, transpile  # noqa: E402
from qiskit.circuit.classical import expr  # noqa: E402
from qiskit.circuit.random import random_circuit  # noqa: E402

SHOTS = 2000
DUMPED = 20
RANDOM_LIBRARY = 6
OWN = 12
REPRODUCERS = 2 * 2
REGISTER_NAMES = 8 * 2
# Bonferroni: a false alarm anywhere in this file about once in a million runs.
FALSE_ALARM = 1e-6 / (DUMPED + RANDOM_LIBRARY + OWN + REPRODUCERS + REGISTER_NAMES)


@pytest.fixture(scope="module")
def backend():
    return zl.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.fixture(scope="module")
def aer():
    return qiskit_aer.AerSimulator()


def aer_counts(aer, circuit, shots):
    counts = aer.run(transpile(circuit, aer), shots=shots).result().get_counts()
    return {key.replace(" ", ""): count for key, count in counts.items()}


def same_distribution(ours, theirs):
    """The p-value of a chi-square test that both samples come from one
    distribution; outcomes seen fewer than 10 times in both together share one
    cell, where the test's approximation would not hold."""
    keys = sorted(set(ours) | set(theirs))
    rare = [k for k in keys if ours.get(k, 0) + theirs.get(k, 0) < 10]
    common = [k for k in keys if k not in rare]
    table = [[counts.get(k, 0) for k in common] + [sum(counts.get(k, 0) for k in rare)] for counts in (ours, theirs)]
    table = [row for row in zip(*table) if sum(row)]
    if len(table) < 2:
        return 1.0
    return stats.chi2_contingency(list(zip(*table)))[1]


def run_file(backend, tmp_path, text, shots=SHOTS, **options):
    path = tmp_path / "program.qasm"
    path.write_text(text)
    job = backend.run(str(path), shots=shots, **options)
    assert job.status() == zl.JobStatus.DONE
    counts = job.result().get_counts()
    assert sum(counts.values()) == shots
    return counts


def language_switch(text):
    """Qiskit writes switch in an experimental form of its own (case k: { } break;);
    the same statement in the language's form (case k, l { } default { })."""
    lines, labels = [], []
    for line in text.splitlines():
        stripped = line.strip()
        label = re.fullmatch(r"case (.+):( \{)?", stripped)
        if stripped == "break;":
            continue
        if label:
            labels.append(label.group(1))
            if label.group(2):
                lines.append(line[: len(line) - len(stripped)] + "case " + ", ".join(labels) + " {")
                labels = []
            continue
        lines.append(line.replace("default: {", "default {"))
    return "\n".join(lines) + "\n"


# --- random dynamic circuits built in Qiskit ---------------------------------------------------

GATES = [("h", 0, 1), ("x", 0, 1), ("sx", 0, 1), ("rx", 1, 1), ("ry", 1, 1), ("rz", 1, 1), ("cx", 0, 2),
         ("cz", 0, 2), ("cry", 1, 2), ("swap", 0, 2), ("ccx", 0, 3), ("cswap", 0, 3)]


class DynamicCircuit:
    """Random steps of a dynamic circuit on registers q, c (one bit per qubit) and d (two bits)."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.n = self.rng.randint(2, 5)
        self.q = QuantumRegister(self.n, "q")
        self.c = ClassicalRegister(self.n, "c")
        self.d = ClassicalRegister(2, "d")
        self.circuit = QuantumCircuit(self.q, self.c, self.d)

    def build(self):
        for qubit in range(self.n):
            self.circuit.ry(self.rng.uniform(0.3, 2.8), qubit)
        for _ in range(self.rng.randint(8, 14)):
            self.step(0)
        self.circuit.measure(self.q, self.c)
        return self.circuit

    def gate(self):
        name, angles, width = self.rng.choice([g for g in GATES if g[2] <= self.n])
        values = [round(self.rng.uniform(0.2, 3.0), 4) for _ in range(angles)]
        getattr(self.circuit, name)(*values, *self.rng.sample(range(self.n), width))

    def body(self, depth):
        for _ in range(self.rng.randint(1, 3)):
            if depth < 2 and self.rng.random() < 0.3:
                self.step(depth + 1)
            else:
                self.gate()

    def bit(self):
        return self.rng.choice(list(self.c) + list(self.d))

    def condition(self):
        kind = self.rng.randrange(6)
        if kind == 0:
            return (self.bit(), self.rng.randint(0, 1))
        if kind == 1:
            register = self.rng.choice([self.c, self.d])
            return (register, self.rng.randrange(2 ** len(register)))
        if kind == 2:
            return expr.logic_and(self.bit(), expr.logic_not(self.bit()))
        if kind == 3:
            return expr.logic_or(self.bit(), self.bit())
        if kind == 4:
            return expr.less(self.c, self.rng.randrange(1, 2 ** self.n))
        return expr.not_equal(self.d, self.rng.randrange(4))

    def step(self, depth):
        circuit, rng = self.circuit, self.rng
        a = rng.randrange(self.n)
        kind = rng.random()
        if kind < 0.35:
            self.gate()
        elif kind < 0.5:
            circuit.measure(a, self.bit())
        elif kind < 0.55:
            circuit.reset(a)
        elif kind < 0.75:
            with circuit.if_test(self.condition()) as other:
                self.body(depth)
            if rng.random() < 0.5:
                with other:
                    self.body(depth)
        elif kind < 0.82:
            with circuit.for_loop(range(rng.randint(1, 3))) as i:
                circuit.rx(0.4 * i + 0.1, a)
                self.body(depth)
        elif kind < 0.9:
            # Repeat until q[a] reads 0: ends with probability one.
            bit = self.bit()
            circuit.ry(rng.uniform(0.4, 2.4), a)
            circuit.measure(a, bit)
            with circuit.while_loop((bit, 1)):
                circuit.ry(rng.uniform(0.4, 2.4), a)
                circuit.measure(a, bit)
        else:
            with circuit.switch(self.d) as case:
                with case(0):
                    self.body(depth)
                with case(1, 2):
                    self.body(depth)
                with case(case.DEFAULT):
                    self.body(depth)


@pytest.mark.parametrize("seed", range(DUMPED))
def test_dynamic_circuits_written_by_qiskit_agree_with_aer(backend, aer, tmp_path, seed):
    circuit = DynamicCircuit(seed).build()
    text = language_switch(qasm3.dumps(circuit, experimental=qasm3.ExperimentalFeatures.SWITCH_CASE_V1))
    ours = run_file(backend, tmp_path, text)
    assert same_distribution(ours, aer_counts(aer, circuit, SHOTS)) > FALSE_ALARM, text


@pytest.mark.parametrize("seed", range(RANDOM_LIBRARY))
def test_qiskit_random_conditional_circuits_agree_with_aer(backend, aer, tmp_path, seed):
    circuit = random_circuit(4, 5, max_operands=3, measure=True, conditional=True, seed=seed)
    text = qasm3.dumps(circuit)
    ours = run_file(backend, tmp_path, text)
    assert same_distribution(ours, aer_counts(aer, circuit, SHOTS)) > FALSE_ALARM, text


# --- our own circuits with c_if conditions, written by qasm3() -----------------------------------

def own_circuit(seed):
    """The same random circuit with mid-circuit measurements and conditions,
    in ZentrixLib (c_if) and in Qiskit (if_test)."""
    rng = random.Random(seed)
    n = rng.randint(2, 4)
    classical = zl.ClassicalRegister(n, "c")
    ours = zl.QuantumCircuit(zl.QuantumRegister(n, "q"), classical)
    register = ClassicalRegister(n, "c")
    reference = QuantumCircuit(QuantumRegister(n, "q"), register)
    for qubit in range(n):
        angle = rng.uniform(0.3, 2.8)
        ours.ry(angle, qubit)
        reference.ry(angle, qubit)
    for _ in range(rng.randint(8, 14)):
        if rng.random() < 0.3:
            a, b = rng.randrange(n), rng.randrange(n)
            ours.measure(a, b)
            reference.measure(a, b)
            continue
        name, angles, width = rng.choice([g for g in GATES if g[2] <= n])
        arguments = [round(rng.uniform(0.2, 3.0), 4) for _ in range(angles)] + rng.sample(range(n), width)
        gate = getattr(ours, name)(*arguments)
        if rng.random() < 0.5:
            getattr(reference, name)(*arguments)
            continue
        if rng.random() < 0.5:
            bit, value = rng.randrange(n), rng.randint(0, 1)
            gate.c_if(bit, value)
            condition = (register[bit], value)
        else:
            value = rng.randrange(2 ** n)
            gate.c_if(classical, value)
            condition = (register, value)
        with reference.if_test(condition):
            getattr(reference, name)(*arguments)
    for qubit in range(n):
        ours.measure(qubit, qubit)
        reference.measure(qubit, qubit)
    return ours, reference


@pytest.mark.parametrize("seed", range(OWN))
def test_our_c_if_circuits_written_by_qasm3_agree_with_aer(backend, aer, tmp_path, seed):
    ours, reference = own_circuit(seed)
    text = ours.qasm3()
    counts = run_file(backend, tmp_path, text)
    assert same_distribution(counts, aer_counts(aer, reference, SHOTS)) > FALSE_ALARM, text


# --- the reported reproducers, sequentially and on shot workers -------------------------------------

HEAD = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n'
REPRODUCERS_TEXT = {
    # An impossible 0001 came from a collapse the next measurement did not see.
    "cswap-ccx": HEAD + ("qubit[4] q; bit[4] c; h q[2]; h q[3]; cswap q[3], q[0], q[2]; ccx q[0], q[1], q[3];\n"
                         "c[0] = measure q[0]; if (c[0]) { } c[3] = measure q[3];\n"),
    # Raised "Exception in Measurequbits": the second qubit measured lies left of the first.
    "bell-right-first": HEAD + ("qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1];\n"
                                "c[1] = measure q[1]; if (c[1]) { } c[0] = measure q[0];\n"),
}


@pytest.mark.parametrize("max_threads", [1, 4])
@pytest.mark.parametrize("name", sorted(REPRODUCERS_TEXT))
def test_reproducers_give_their_circuit_distribution(backend, aer, tmp_path, name, max_threads):
    text = REPRODUCERS_TEXT[name]
    ours = run_file(backend, tmp_path, text, max_threads=max_threads)
    assert same_distribution(ours, aer_counts(aer, qasm3.loads(text), SHOTS)) > FALSE_ALARM
    # Exact: 0000 1/2, 1000 1/4, 1001 1/4; and 00 1/2, 11 1/2.
    assert set(ours) <= {"0000", "1000", "1001", "00", "11"}


# --- programs whose registers take the names a run's own circuits could take ---------------------

# (qubit register, read bit register, outcome register or None for a plain bit register o).
# Names of gate words are free without stdgates.inc.
REGISTER_NAME_CASES = [
    ("c", "m", "o"),
    ("c", "meas", None),
    ("q", "c", "meas"),
    ("meas", "q", "c"),
    ("c", "q", None),
    ("x", "cx", "h"),
    ("ccx", "c", "measure_all"),
    ("working", "modified_gate", "RESERVED"),
]


def named_registers_program(qubits, read, outcome):
    """ry(1.1) on qubit 0, read it; x on qubit 1 when it read 1, then ry(0.7) on qubit 1; both
    measured into the outcome register (an output register, or a plain one)."""
    declared = f"output bit[2] {outcome};\n" if outcome else "bit[2] o;\n"
    return (f"OPENQASM 3.0;\nqubit[2] {qubits};\nbit[1] {read};\n{declared}"
            f"U(1.1, 0, 0) {qubits}[0];\n{read}[0] = measure {qubits}[0];\n"
            f"if ({read} == 1) {{ U(pi, 0, pi) {qubits}[1]; }}\nU(0.7, 0, 0) {qubits}[1];\n"
            f"{outcome or 'o'} = measure {qubits};\n")


def named_registers_reference(qubits, read, outcome):
    register = QuantumRegister(2, qubits)
    mid = ClassicalRegister(1, read)
    out = ClassicalRegister(2, outcome or "o")
    circuit = QuantumCircuit(register, mid, out)
    circuit.ry(1.1, 0)
    circuit.measure(0, mid[0])
    with circuit.if_test((mid, 1)):
        circuit.x(1)
    circuit.ry(0.7, 1)
    circuit.measure(register, out)
    return circuit


@pytest.mark.parametrize("max_threads", [1, 4])
@pytest.mark.parametrize("names", REGISTER_NAME_CASES, ids=["-".join(filter(None, c)) for c in REGISTER_NAME_CASES])
def test_a_program_runs_whatever_its_registers_are_named(backend, aer, tmp_path, names, max_threads):
    ours = run_file(backend, tmp_path, named_registers_program(*names), max_threads=max_threads)
    theirs = aer_counts(aer, named_registers_reference(*names), SHOTS)
    if names[2]:
        # Counts show the output register alone: Aer's keys are "outcome read".
        outcome = {}
        for key, count in theirs.items():
            outcome[key[:2]] = outcome.get(key[:2], 0) + count
        theirs = outcome
    assert all(len(key) == (2 if names[2] else 3) for key in ours), ours
    assert same_distribution(ours, theirs) > FALSE_ALARM, (ours, theirs)
