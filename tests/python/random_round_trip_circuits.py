"""Seeded random circuits for the round trip of the OpenQASM writers, and the round trip.

random_case(seed) builds one circuit from the elements the writers meet: every gate kind
(gates on whole registers, multi-controlled gates, unitary, pauli, rv, ms/gms, delay,
barrier), blocks (to_gate, repeat, control, a circuit appended) nested up to three deep,
blocks holding measurements, resets or conditions, conditions on registers and on bits (a
register wider than 64 bits among them), and unbound Parameters and ParameterVectors, with
register, block and parameter names drawn from the words the readers know.

round_trip(case, dialect, backend) writes the circuit (qasm3() with its parameters unbound,
qasm() bound), reads the text back with each of our readers of the dialect and compares the
runs of what they read with the run of the circuit itself: final statevectors, or counts
when the circuit measures or resets. Shared by test_qasm_round_trips.py and
benchmarks/qasm_round_trip_check.py.
"""
import math
import os
import random
import re
import tempfile
from collections import Counter
from dataclasses import dataclass, field

import numpy as np

import ZentrixLib as zl
from random_gate_circuits import KINDS, add_ours, random_unitary

# ---- names ------------------------------------------------------------------------------------

# Gate words: this library's gate table, its composite gates and gate methods, the writers' own
# block names, qelib1.inc and stdgates.inc (with their other spellings).
GATE_WORDS = sorted({
    *KINDS, "i", "id", "u0", "r1", "cr1", "cnot", "toffoli", "fredkin", "rc3x", "mct", "ms", "delay",
    "barrier", "measure", "reset", "ct", "cphase", "phase", "CX", "U", "gphase", "nop", "Gms", "Pauli",
})
KEYWORDS = [
    "OPENQASM", "include", "qreg", "creg", "gate", "opaque", "if", "else", "for", "while", "in", "input",
    "output", "qubit", "bit", "int", "uint", "float", "angle", "complex", "bool", "const", "def", "let",
    "array", "duration", "stretch", "box", "ctrl", "negctrl", "inv", "pow", "break", "continue", "end",
    "switch", "case", "default", "return", "extern", "mutable", "readonly", "dim", "sizeof", "pragma",
    "defcal", "defcalgrammar", "cal", "print", "true", "false", "durationof", "void", "im", "real", "imag",
]
BUILTINS = ["pi", "PI", "Pi", "tau", "euler", "e", "E", "sin", "cos", "tan", "ln", "exp", "sqrt", "cbrt", "asin",
            "acos", "atan", "arcsin", "arccos", "arctan", "ceiling", "floor", "log", "mod", "popcount", "rotr",
            "rotl"]
# The writers' formals and the names they give registers, blocks and parameters.
WRITER_NAMES = ["q_a", "q_b", "q_c", "c_a", "c_b", "p0", "p1", "p2", "t_", "x_1", "pi_1", "q", "c", "meas",
                "circuit_0", "a", "b", "Gms_1"]
ORDINARY_NAMES = ["alpha", "data", "anc", "reg", "theta", "phi", "lam", "Q", "Data", "_tmp", "k9", "w"]
NAME_POOLS = {"gate word": GATE_WORDS, "keyword": KEYWORDS, "built-in": BUILTINS, "writer's name": WRITER_NAMES,
              "ordinary": ORDINARY_NAMES}
# Parameter names the writer rewrites as documented (not ASCII identifiers).
PARAMETER_ONLY_NAMES = ["θ", "a-b", "1x"]

# Known causes, as the tags a case carries when it holds what triggers them.
LIBRARY_BLOCK_NAMES = {"ccx", "cswap", "crx", "cry", "crz", "cu1", "cp", "cu3", "csx", "cu", "rxx", "rzz", "rccx",
                       "rc3x", "c3x", "c3sqrtx", "c4x"}
FORMAL_NAMES = {"q_a", "q_b", "q_c", "p0", "p1", "p2"}
NUMBERED_NAME = re.compile(r".+_\d+$")
# cause: (what triggers it, the dialects whose texts it breaks)
CAUSES = {
    "library-name": ("a block named like a library gate", ("qasm3", "qasm")),
    "rv-forms": ("a numeric and a parameterised rv in one circuit", ("qasm3",)),
    "formal-name": ("a block named like a formal, nested in a block", ("qasm3",)),
    "parameter-vector-name": ("a Parameter beside a ParameterVector of its name", ("qasm3",)),
    "measured-block": ("a block holding measure, reset or a condition", ("qasm3", "qasm")),
    "wide-condition": ("a condition on a register wider than 64 bits", ("qasm3",)),
    # Found by this test.
    "qasm2-unitary": ("a unitary, which qasm() writes as unitary([[...]]) with six decimals", ("qasm",)),
    "parameter-delay": ("a delay of a Parameter inside a block, which qasm3() writes delay(p0, <unit>)", ("qasm3",)),
    "numbered-name": ("a block named like the writer's numbered name of another (blk_1 beside two blocks named blk)",
                      ("qasm3", "qasm")),
    "unitary-name": ("a block or a Parameter named unitary, beside a unitary gate that qasm3() calls unitary(...)",
                     ("qasm3",)),
    "program-qubits-c": ("a quantum register named c, when a condition reads a measured value (a program run)",
                         ("qasm3",)),
}

# ---- gate kinds -------------------------------------------------------------------------------

# kind: (qubit count, or (least, most) for a listed-qubit gate; number of values), beside KINDS.
MORE_KINDS = {
    "i": (1, 0), "u0": (1, 1), "r1": (1, 1), "cnot": (2, 0), "toffoli": (3, 0), "fredkin": (3, 0),
    "rc3x": (4, 0), "mct": ((2, 6), 0), "ms": ((2, 4), 1), "delay": (1, 1), "barrier": ((1, 4), 0),
}
GATE_KINDS = {**KINDS, **MORE_KINDS}
# Kinds whose values may not be Parameters.
NUMERIC_ONLY = {"unitary", "pauli"}
# Kinds control(k) accepts in the circuit it controls, for one control and for more.
CONTROL_KINDS = {
    1: ["barrier", "c3x", "ccx", "cnot", "cp", "crx", "cry", "crz", "cx", "cz", "h", "mcp", "mcrx", "mcry", "mcrz",
        "mct", "mcx", "mcz", "p", "r1", "rx", "ry", "rz", "s", "sdg", "swap", "sx", "t", "toffoli", "u", "u0", "u1",
        "u2", "u3", "x", "y", "z"],
    2: ["barrier", "c3x", "ccx", "mcp", "mcrx", "mcry", "mcrz", "p", "rx", "ry", "rz", "toffoli", "x"],
}
# Kinds the writers define as a block of their own, named by the gate's label when it has one.
LABELLED_BLOCK_KINDS = {"c3sqrtx", "c3x", "c4x", "ccx", "ccz", "cswap", "fredkin", "gms", "mch", "mcp", "mcr1", "mcrx",
                        "mcry", "mcrz", "mcsgate", "mct", "mctgate", "mcu3", "mcx", "mcy", "mcz", "ms", "pauli", "rc3x",
                        "rcccx", "rccx", "toffoli"}
# One-qubit kinds whose methods take a whole register.
REGISTER_KINDS = ["h", "x", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id", "i", "rx", "ry", "rz", "p", "u",
                  "u1", "u2", "u3", "r", "rv"]
# A delay waits as long as it says, at every shot: a run may wait for ns and us, and for 0 in
# any unit.
DELAY_UNITS = ["ns", "us"]
ALL_DELAY_UNITS = ["dt", "ns", "us", "ms", "s"]

# Subnormals, the least normal, signed zero, values next to multiples of pi and large ones.
EXTREME_ANGLES = [-0.0, 5e-324, 1e-320, 2.2250738585072014e-308, 1e-300, 1e-9, math.pi * (1 + 2 ** -52),
                  math.pi / 2 * (1 - 2 ** -53), 2 * math.pi, -math.pi / 4, 12345.678, 1e300, 1.7976931348623157e308]
PI_MULTIPLES = [math.pi * k / d for k in (-2, -1, 1, 2, 4, 8, 16) for d in (1, 2, 4, 8, 16)]


@dataclass
class Case:
    """One circuit to write, with what the round trip needs to know of it."""
    label: str
    circuit: object                 # its parameters unbound
    values: dict = field(default_factory=dict)  # assign_parameters' argument
    parameters: list = field(default_factory=list)  # (name, is_vector) in the order first used
    stochastic: bool = False        # measures or resets: compare counts
    tags: Counter = field(default_factory=Counter)  # the elements it holds, counted
    causes: set = field(default_factory=set)  # the keys of CAUSES it holds

    def bound(self):
        return self.circuit.assign_parameters(self.values) if self.values else self.circuit

    def causes_in(self, dialect):
        return sorted(c for c in self.causes if dialect in CAUSES[c][1])


def case_of(label, circuit, values=None, stochastic=False):
    """A case of a circuit built by hand; values binds its parameters as assign_parameters does."""
    parameters = []
    for key in values or {}:
        name, vector = re.sub(r"\[\d+\]$", "", key), key.endswith("]")
        if (name, vector) not in parameters:
            parameters.append((name, vector))
    return Case(label, circuit, dict(values or {}), parameters, stochastic)


class _Builder:
    """Draws the elements of one case; every draw comes from rng."""

    def __init__(self, rng, avoid):
        self.rng = rng
        self.avoid = set(avoid)  # keys of CAUSES not to draw
        self.scalars, self.vectors = {}, {}
        self.case = Case("", None)
        self.rv_forms = set()

    # -- names, values, parameters --

    def name(self, use):
        pool = self.rng.choice(sorted(NAME_POOLS))
        self.case.tags[f"{use} name: {pool}"] += 1
        return self.rng.choice(NAME_POOLS[pool])

    def number(self, kind):
        draw = self.rng.random()
        if draw < 0.08:
            # Huge rv components are a case of their own (test_qasm_round_trips.py).
            return self.rng.choice([a for a in EXTREME_ANGLES if kind != "rv" or abs(a) < 1e6])
        if draw < 0.2:
            return self.rng.choice(PI_MULTIPLES)
        return self.rng.uniform(-7, 7)

    def parameter(self):
        rng, case = self.rng, self.case
        is_vector = rng.random() < 0.35
        name = self.parameter_name(self.scalars if is_vector else self.vectors)
        if is_vector:
            if name not in self.vectors:
                self.vectors[name] = zl.ParameterVector(name, rng.randint(2, 3))
            vector = self.vectors[name]
            index = rng.randrange(len(vector.params()))
            parameter, key, kind = vector[index], f"{name}[{index}]", (name, True)
        else:
            if name not in self.scalars:
                self.scalars[name] = zl.Parameter(name)
            parameter, key, kind = self.scalars[name], name, (name, False)
        case.values.setdefault(key, rng.uniform(-4, 4))
        if kind not in case.parameters:
            case.parameters.append(kind)
        if name in self.scalars and name in self.vectors:
            case.causes.add("parameter-vector-name")
        if name == "unitary":
            case.causes.add("unitary-name")
        case.tags["parameter vector" if kind[1] else "parameter"] += 1
        return parameter

    def parameter_name(self, other_kind):
        """A name whose written form no other parameter's could take (they differ in more than '_'s);
        other_kind holds the parameters of the other kind (scalar, vector) by name, whose names it
        takes now and then."""
        if other_kind and "parameter-vector-name" not in self.avoid and self.rng.random() < 0.2:
            return self.rng.choice(sorted(other_kind))
        while True:
            name = self.rng.choice(PARAMETER_ONLY_NAMES) if self.rng.random() < 0.05 else self.name("parameter")
            stem = written_stem(name).rstrip("_")
            if ("parameter-vector-name" in self.avoid and name in other_kind) or \
                    ("unitary-name" in self.avoid and name == "unitary"):
                continue
            if all(other == name or written_stem(other).rstrip("_") != stem for other, _ in self.case.parameters):
                return name

    def values(self, kind, count):
        if kind == "unitary":
            return random_unitary(self.rng)
        if kind == "delay":
            return [self.parameter() if self.rng.random() < 0.2 else self.rng.choice([0, self.rng.randint(1, 100)])]
        symbolic = count and kind not in NUMERIC_ONLY and self.rng.random() < 0.25
        if kind == "rv" and self.rv_forms:
            other = self.rng.random() < 0.5  # the other form than the one drawn before
            earlier = next(iter(self.rv_forms))
            symbolic = earlier if "rv-forms" in self.avoid else (not earlier if other else symbolic)
        if kind == "rv":
            self.rv_forms.add(symbolic)
            if len(self.rv_forms) == 2:
                self.case.causes.add("rv-forms")
        return [self.parameter() if symbolic else self.number(kind) for _ in range(count)]

    # -- gates --

    def gate(self, qc, width, kinds=None, nested=False):
        """A random gate on qc's first width qubits, nested in a block or not; returns it (to condition)."""
        rng = self.rng
        labelled = kinds is None  # control() refuses a labelled gate
        kind = rng.choice([k for k in (kinds or sorted(GATE_KINDS)) if self.least_qubits(k) <= width
                           and not (k == "unitary" and "qasm2-unitary" in self.avoid)])
        qubits_spec, count = GATE_KINDS[kind]
        qubits = rng.sample(range(width), rng.randint(qubits_spec[0], min(qubits_spec[1], width))
                            if isinstance(qubits_spec, tuple) else qubits_spec)
        values = self.values(kind, count)
        if kind == "delay" and nested and "parameter-delay" in self.avoid:
            values = [rng.randint(0, 100)]
        if kind == "pauli":
            values = ["".join(rng.choice("IXYZ") for _ in qubits)]
        options = {}
        if kind == "delay":
            options["unit"] = rng.choice(ALL_DELAY_UNITS if values == [0] else DELAY_UNITS)
        if labelled and rng.random() < 0.1:
            options["label"] = self.block_name(nested, "gate label") if kind in LABELLED_BLOCK_KINDS \
                else self.name("gate label")
        self.case.tags[f"gate {kind}"] += 1
        if kind == "unitary":
            self.case.causes.add("qasm2-unitary")
        if kind == "delay" and nested and isinstance(values[0], zl.Parameter):
            self.case.causes.add("parameter-delay")
        return add_ours(qc, kind, values, qubits, **options)

    @staticmethod
    def least_qubits(kind):
        qubits = GATE_KINDS[kind][0]
        return qubits[0] if isinstance(qubits, tuple) else qubits

    def register_gate(self, qc, registers):
        kind = self.rng.choice(REGISTER_KINDS)
        self.case.tags["gate on a register"] += 1
        return getattr(qc, kind)(*self.values(kind, GATE_KINDS[kind][1]), self.rng.choice(registers))

    def condition(self, gate, bits):
        """Conditions gate on a register or a bit of bits, a list of (register, its first clbit);
        returns whether on a register."""
        rng = self.rng
        register, first = rng.choice(bits)
        if rng.random() < 0.3:
            gate.c_if(first + rng.randrange(len(register)), rng.randint(0, 1))
            self.case.tags["condition on a bit"] += 1
            return False
        values = [0, 0, 1, 2, 3] + ([2 ** 63, 2 ** 64 - 1] if len(register) > 64 else [])
        gate.c_if(register, rng.choice([v for v in values if v < 2 ** len(register)]))
        self.case.tags["condition on a register"] += 1
        if len(register) > 64:
            self.case.causes.add("wide-condition")
        return True

    # -- blocks --

    def block_name(self, nested, use="block"):
        name = self.name(use)
        while any(cause in self.avoid for cause in self.block_name_causes(name, nested)):
            name = self.name(use)
        self.case.causes.update(self.block_name_causes(name, nested))
        return name

    @staticmethod
    def block_name_causes(name, nested):
        holds = {"library-name": name.lower() in LIBRARY_BLOCK_NAMES, "formal-name": nested and name in FORMAL_NAMES,
                 "numbered-name": bool(NUMBERED_NAME.match(name)), "unitary-name": name == "unitary"}
        return {cause for cause, held in holds.items() if held}

    def body(self, width, depth, level, kinds=None):
        """The circuit of a block at level (1 in the circuit itself): width qubits (and as many bits)
        holding gates of kinds and, depth > 0, blocks."""
        sub = zl.QuantumCircuit(width, width, name=self.block_name(level > 1))
        for _ in range(self.rng.randint(1, 3)):
            if depth > 0 and kinds is None and self.rng.random() < 0.5:
                self.block(sub, width, depth - 1, level + 1)
            else:
                self.gate(sub, width, kinds, nested=True)
        return sub

    def block(self, qc, width, depth, level=1, bits=None, most=3):
        """Appends to qc a block of at most most qubits, holding blocks up to depth levels below it;
        bits, when given, to condition it on."""
        rng = self.rng
        span, width = width, min(width, most)  # a body has a bit per qubit: no more than qc has
        forms = ["to_gate", "label", "circuit", "repeat", "repeat to_gate"] + ["control"] * (width > 1)
        form = rng.choice(forms)
        self.case.tags[f"block {form}"] += 1
        self.case.tags[f"block at level {level}"] += 1
        if form == "control":
            controls = rng.randint(1, min(2, width - 1))
            sub = self.body(rng.randint(1, min(2, width - controls)), 0, level, CONTROL_KINDS[min(controls, 2)])
            block = sub.control(controls, label=self.block_name(level > 1)) if rng.random() < 0.5 \
                else sub.control(controls)
        else:
            sub = self.body(rng.randint(1, width), depth, level)
            block = {"to_gate": lambda: sub.to_gate(), "label": lambda: sub.to_gate(label=self.block_name(level > 1)),
                     "circuit": lambda: sub, "repeat": lambda: sub.repeat(rng.randint(2, 3)),
                     "repeat to_gate": lambda: sub.repeat(rng.randint(2, 3)).to_gate()}[form]()
        if bits and rng.random() < 0.25:
            block = block.to_gate() if isinstance(block, zl.QuantumCircuit) else block
            self.condition(block, bits)
            self.case.tags["condition on a block"] += 1
        qc.append(block, rng.sample(range(span), block.num_qubits))

    def classical_block(self, qc, width, clbits, level=1, bits=None):
        """Appends a block holding a measurement, a reset or a condition (a gate or a circuit) on
        some of clbits; bits, when given, to condition it on. Returns whether it holds a condition
        on a register."""
        rng, tags = self.rng, self.case.tags
        qubits, bit_count = rng.randint(1, min(3, width)), rng.randint(1, min(2, len(clbits)))
        own_bits = zl.ClassicalRegister(bit_count, self.name("register"))
        quantum_name = self.name("register")
        while quantum_name == own_bits.name():
            quantum_name = self.name("register")
        sub = zl.QuantumCircuit(zl.QuantumRegister(qubits, quantum_name), own_bits, name=self.block_name(level > 1))
        steps = ["measure", "reset", "condition"]
        on_register = False
        for step in [rng.choice(steps)] + [rng.choice(steps + ["gate", "gate", "block"]) for _ in range(2)]:
            on_register |= self.classical_step(sub, step, qubits, own_bits, level)
        form = rng.choice(["to_gate", "repeat(2).to_gate", "circuit"])
        make = {"to_gate": sub.to_gate, "repeat(2).to_gate": lambda: sub.repeat(2).to_gate(),
                "circuit": lambda: sub}[form]
        self.case.causes.add("measured-block")
        tags[f"measured block {form}"] += 1
        tags[f"measured block at level {level}"] += 1
        block, written = make(), None
        if bits and form != "circuit" and rng.random() < 0.2:
            self.condition(block, bits)
            # append refuses a block that writes a bit its condition reads
            read = block.condition_bits()
            written = self.clbits_of([bit for bit in clbits if bit not in read], bit_count, on_register)
        if written is None:
            block, written = make(), self.clbits_of(clbits, bit_count, on_register)
        else:
            tags["condition on a measured block"] += 1
        qc.append(block, rng.sample(range(width), qubits), written)
        return on_register

    def clbits_of(self, clbits, count, consecutive):
        """count of clbits, or None. append takes a block holding a condition on a register only on
        consecutive bits, in order."""
        clbits = sorted(clbits)
        if not consecutive:
            return self.rng.sample(clbits, count) if len(clbits) >= count else None
        runs = [clbits[i:i + count] for i in range(len(clbits) - count + 1)
                if clbits[i + count - 1] - clbits[i] == count - 1]
        return self.rng.choice(runs) if runs else None

    def classical_step(self, sub, step, qubits, own_bits, level):
        """One step of a measured block; returns whether it placed a condition on a register."""
        rng = self.rng
        if step == "measure":
            sub.measure(rng.randrange(qubits), rng.randrange(len(own_bits)))
        elif step == "reset":
            sub.reset(rng.randrange(qubits))
        elif step == "condition":
            return self.condition(self.gate(sub, qubits, kinds=["x", "h", "ry", "cx", "rz"]), [(own_bits, 0)])
        elif step == "block" and level < 3 and rng.random() < 0.5:
            return self.classical_block(sub, qubits, list(range(len(own_bits))), level + 1)
        elif step == "block":
            self.block(sub, qubits, 0, level + 1, most=len(own_bits))
        else:
            self.gate(sub, qubits, nested=True)
        return False

    # -- the circuit --

    def registers(self, width, stochastic):
        """Quantum registers over width qubits and classical registers of at least width bits, named at random."""
        rng, used = self.rng, set()

        def fresh(quantum=False):
            name = self.name("register")
            program_run_fault = quantum and stochastic and name == "c"
            while name in used or (program_run_fault and "program-qubits-c" in self.avoid):
                name = self.name("register")
                program_run_fault = quantum and stochastic and name == "c"
            if program_run_fault:
                self.case.causes.add("program-qubits-c")
            used.add(name)
            return name

        split = rng.randint(1, width - 1) if width > 1 and rng.random() < 0.5 else width
        quantum = [zl.QuantumRegister(split, fresh(quantum=True))]
        if split < width:
            kind = zl.AncillaRegister if rng.random() < 0.3 else zl.QuantumRegister
            quantum.append(kind(width - split, fresh(quantum=True)))
        classical = [zl.ClassicalRegister(width, fresh())]
        if rng.random() < 0.4:
            classical.append(zl.ClassicalRegister(rng.randint(1, 2), fresh()))
        if rng.random() < (0.3 if stochastic else 0.2) and "wide-condition" not in self.avoid:
            classical.append(zl.ClassicalRegister(65, fresh()))
            self.case.tags["register of 65 bits"] += 1
        return quantum, classical

    def circuit(self, stochastic):
        rng = self.rng
        width = rng.randint(2, 4) if stochastic else rng.randint(2, 6)
        quantum, classical = self.registers(width, stochastic)
        qc = zl.QuantumCircuit(*quantum, *classical, name=self.name("circuit"))
        bits, first = [], 0
        for register in classical:
            bits.append((register, first))
            first += len(register)
        # Measurements go to the first register's bits and to one bit of each other register.
        clbits = list(range(width)) + [start + rng.randrange(len(reg)) for reg, start in bits[1:]]
        elements = ["gate"] * 6 + ["block"] * 3 + ["register gate"]
        if stochastic:
            elements += ["measured block"] * ("measured-block" not in self.avoid) + ["measure", "reset"]
        for _ in range(rng.randint(5, 12)):
            self.element(qc, rng.choice(elements), width, quantum, bits, clbits)
        if stochastic:
            for qubit in range(width):
                qc.measure(qubit, qubit)
        return qc

    def element(self, qc, element, width, quantum, bits, clbits):
        rng = self.rng
        if element == "gate":
            gate = self.gate(qc, width)
            if rng.random() < 0.15 and not isinstance(gate, zl.BarrierGate):
                self.condition(gate, bits)
        elif element == "block":
            self.block(qc, width, rng.choice([0, 0, 1, 2]), bits=bits)
        elif element == "register gate":
            self.register_gate(qc, quantum)
        elif element == "measured block":
            self.classical_block(qc, width, clbits, bits=bits)
        elif element == "measure":
            qc.measure(rng.randrange(width), rng.choice(clbits))
            self.case.tags["measure"] += 1
        else:
            qc.reset(rng.randrange(width))
            self.case.tags["reset"] += 1


def random_case(seed, avoid=()):
    """The case of a seed: about a third of them measure and reset. avoid: keys of CAUSES whose
    triggers are not drawn (another circuit than the seed's without it)."""
    rng = random.Random(seed)
    builder = _Builder(rng, avoid)
    stochastic = rng.random() < 0.35
    builder.case.circuit = builder.circuit(stochastic)
    builder.case.label = f"seed {seed}"
    builder.case.stochastic = stochastic
    return builder.case


# ---- the round trip -------------------------------------------------------------------------

DIALECTS = ("qasm3", "qasm")
READERS = {
    "qasm3": {"OpenQASM.loads": lambda text, inputs: zl.OpenQASM().loads(text, inputs=inputs),
              "from_qasm_str": lambda text, inputs: zl.QuantumCircuit.from_qasm_str(text, inputs=inputs)},
    "qasm": {"from_qasm_str": lambda text, inputs: zl.QuantumCircuit.from_qasm_str(text)},
}
SHOTS = 3000
# A per-outcome bound on the difference of two estimates from SHOTS shots each: Z standard
# deviations of the difference (two-sided tail 8e-11 per outcome, at most 64 outcomes) and a
# floor for the outcomes too rare for the normal law.
Z = 6.5
FLOOR_COUNTS = 5
FIDELITY_TOLERANCE = 1e-9
# A run's discarded weight estimates what its cuts cost the fidelity, and does not bound it: cuts
# at several splits may add up in amplitude. Their allowance, beyond FIDELITY_TOLERANCE, is
# this many times the weight both runs discarded.
CUT_ALLOWANCE = 100
WRITTEN_INPUT = re.compile(r"^input (?:float\[64\]|array\[float\[64\], (\d+)\]) (\w+);$", re.M)


@dataclass
class Outcome:
    dialect: str
    reader: str
    verdict: str   # right, another circuit, refused, write refused, beyond OpenQASM 2, inputs
    detail: str = ""

    def __str__(self):
        return f"{self.dialect} read by {self.reader}: {self.verdict}" + (f" ({self.detail})" if self.detail else "")


def error_summary(error):
    """The numbered error of a refusal (code and text), or its type and first line."""
    text = str(error)
    found = re.search(r"(?:Error|Warning) (E\d+): (.*?)(?: Found in| in line|$)", text, re.M)
    if found:
        return f"{found.group(1)} {found.group(2).strip()}"
    return f"{type(error).__name__}: {text.splitlines()[0] if text else ''}"


def written_inputs(text, case):
    """The inputs argument that binds the text's input declarations to the case's values. A
    declaration is the parameter (or vector) whose written stem it is, with '_'s appended; no two
    parameters of a case have stems that differ only in '_'s (a parameter the text no longer
    uses, such as one of a controlled u0, is not declared)."""
    by_stem = {(written_stem(name).rstrip("_"), vector): name for name, vector in case.parameters}
    inputs = []
    for length, written in WRITTEN_INPUT.findall(text):
        name = by_stem.get((written.rstrip("_"), bool(length)))
        if name is None or not written.startswith(written_stem(name)):
            raise ValueError(f"input {written} is none of the parameters {case.parameters}")
        values = [case.values.get(f"{name}[{i}]", 0.0) for i in range(int(length))] if length \
            else [case.values[name]]
        inputs.append({"param": written, "values": values})
    return inputs


def written_stem(name):
    """What the writer makes of a parameter name before appending '_'s (docs/openqasm.md)."""
    if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
        return name
    return "p_" + re.sub(r"[^A-Za-z0-9_]", "", name)


def run(backend, circuit_or_path, stochastic, inputs=None):
    """Counts of SHOTS shots, or the final statevector with the weight the run's cuts discarded
    (every run drops the singular values whose square is at most 1e-8)."""
    options = {"inputs": inputs} if inputs else {}
    result = backend.run(circuit_or_path, shots=SHOTS if stochastic else 1, precision="double",
                         performance="HIGHESTACCURACY", **options).result()
    if stochastic:
        return result.get_counts()
    return np.asarray(result.get_statevector()), result.get_discardedweight()


def difference(expected, actual):
    """Why two runs differ, or "" when they agree: statevectors by fidelity, counts outcome by outcome."""
    if isinstance(expected, tuple):
        (a, a_discarded), (b, b_discarded) = expected, actual
        if len(a) != len(b):
            return f"{len(b)} amplitudes instead of {len(a)}"
        overlap = abs(np.vdot(a, b)) ** 2 / (np.vdot(a, a).real * np.vdot(b, b).real)
        allowed = FIDELITY_TOLERANCE + CUT_ALLOWANCE * (a_discarded + b_discarded)
        return "" if 1 - overlap <= allowed else f"1 - fidelity = {1 - overlap:.3g}"
    for outcome in sorted(set(expected) | set(actual)):
        a, b = expected.get(outcome, 0), actual.get(outcome, 0)
        pooled = (a + b) / (2 * SHOTS)
        bound = Z * math.sqrt(2 * SHOTS * pooled * (1 - pooled)) + FLOOR_COUNTS
        if abs(a - b) > bound:
            return f"outcome {outcome}: {b} of {SHOTS} instead of {a}"
    return ""


def round_trip(case, dialect, backend):
    """One Outcome per reader of the dialect."""
    bound = case.bound()
    try:
        text = case.circuit.qasm3() if dialect == "qasm3" else bound.qasm()
        inputs = written_inputs(text, case) if dialect == "qasm3" else []
    except RuntimeError as error:
        # Conditions OpenQASM 2 cannot state (a test of part of a register, a test a block's body
        # changes) are refused where written, with the documented message; qasm3() writes them.
        beyond = dialect == "qasm" and str(error).startswith("OpenQASM 2 cannot write")
        return [Outcome(dialect, "the writer", "beyond OpenQASM 2" if beyond else "write refused",
                        error_summary(error))]
    except ValueError as error:
        return [Outcome(dialect, "the writer", "inputs", str(error))]
    try:
        expected = run(backend, bound, case.stochastic)
    except RuntimeError as error:
        return [Outcome(dialect, "the run of the circuit itself", "refused", error_summary(error))]
    return [read_back(case, dialect, reader, read, text, inputs, expected, backend)
            for reader, read in READERS[dialect].items()]


def read_back(case, dialect, reader, read, text, inputs, expected, backend):
    try:
        actual = run(backend, read(text, inputs), case.stochastic)
    except RuntimeError as error:
        if "E83" not in str(error) or not case.stochastic:
            return Outcome(dialect, reader, "refused", error_summary(error))
        # A condition reads a measured value: the text is a program, run shot by shot.
        reader += ", then run as a program"
        try:
            actual = run_program(backend, text, inputs)
        except RuntimeError as program_error:
            return Outcome(dialect, reader, "refused", error_summary(program_error))
    why = difference(expected, actual)
    return Outcome(dialect, reader, "another circuit" if why else "right", why)


def run_program(backend, text, inputs):
    handle, path = tempfile.mkstemp(suffix=".qasm")
    try:
        with os.fdopen(handle, "w") as file:
            file.write(text)
        return run(backend, path, True, inputs)
    finally:
        os.remove(path)
