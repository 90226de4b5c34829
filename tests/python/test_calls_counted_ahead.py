"""Subroutine calls count toward the work known ahead wherever they stand in a
statement: in a loop bounded by constants, a call in an expression or a
condition whose body would take the loop past the 2^24 gates a program may make
is refused before the loop's first gate, within a fraction of a CPU second and
without building the gates, as a call standing as a statement is. Calls that
fit run as Qiskit Aer runs the same gates, and calls that never run (the right
of && or ||, an untaken branch, a while body never entered) count nothing."""
import json
import subprocess
import sys
import textwrap

import pytest
from scipy import stats

import ZentrixLib as zx

# f applies n + 1 rotations and returns 1; same hands back its argument; more returns f(a) + 1.
DEFINITIONS = ("def f(qubit a) -> int { for int j in [0:n] { rx(0.1) a; } return 1; }\n"
               "def same(int v) -> int { return v; }\n"
               "def more(qubit a) -> int { return f(a) + 1; }\n")


def program(body, n, last, measured_read=False):
    """body as each pass of `for int i in [0:last]`, with f's loop to the const n."""
    read = "bit b;\nb = measure q[1];\nif (b) { x q[1]; }\n" if measured_read else ""
    return (f'OPENQASM 3.0;\ninclude "stdgates.inc";\nconst int n = {n};\nqubit[2] q;\nbit[2] c;\nint r = 0;\n'
            + DEFINITIONS + read + f"for int i in [0:{last}] {{ {body} }}\nc = measure q;\n")


# (statement holding one call of f each pass, the gates the statement itself
# adds on q[1] each pass when f returns 1, worked out by hand).
POSITIONS = {
    "an assignment's value": ("r = f(q[0]) + 1;", []),
    "a compound assignment's value": ("r += f(q[0]);", []),
    "a declaration's initialiser": ("int s = 2 * f(q[0]);", []),
    "an assignment target's index": ("c[f(q[0])] = 0;", []),
    "an if condition": ("if (f(q[0]) == 1) { }", []),
    "a while condition": ("while (f(q[0]) > 5) { }", []),
    "a for loop's range": ("for int j in [0:f(q[0])] { }", []),
    "a for loop's set": ("for int j in {f(q[0]), 3} { }", []),
    "a switch's subject": ("switch (f(q[0])) { case 1 { } default { } }", []),
    "a gate argument": ("rx(f(q[0]) * 0.5) q[1];", [("rx", 0.5)]),
    "a gate operand's index": ("x q[f(q[0])];", [("x", None)]),
    "a pow modifier's argument": ("pow(f(q[0])) @ x q[1];", [("x", None)]),
    "the left operand of &&": ("bool t = f(q[0]) == 1 && r >= 0;", []),
    "another call's argument": ("r = same(f(q[0]));", []),
    "a return value": ("r = more(q[0]);", []),
}

# The child builds the program of a position at n = 4096 (4097 passes of 4097
# rotations: past 2^24), reads it through the entry named, and reports what
# happened, the CPU seconds the entry took and the memory it held.
_CHILD = textwrap.dedent(
    r"""
    import json, os, re, resource, sys, time
    limit = 3 << 30
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    import ZentrixLib as zx
    text, entry, folder = sys.argv[1], sys.argv[2], sys.argv[3]
    path = os.path.join(folder, "program.qasm")
    with open(path, "w") as f:
        f.write(text)
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
    read = {"loads": lambda: zx.OpenQASM().loads(text),
            "run file": lambda: backend.run(path, shots=1).result().get_counts()}[entry]
    held_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    started = time.process_time()
    try:
        read()
        outcome = "loaded"
    except RuntimeError as error:
        found = re.search(r"Error E(\d+)", str(error))
        outcome = f"E{found.group(1)}" if found else "RuntimeError"
    seconds = time.process_time() - started
    megabytes = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - held_before) // 1024
    print(json.dumps({"outcome": outcome, "seconds": seconds, "megabytes": megabytes}))
    """
)

REFUSALS = [(position, "loads", False) for position in POSITIONS] + [
    # A program run shot by shot, its loop after a read of a measured value.
    ("an if condition", "run file", True),
    ("a while condition", "run file", True),
    ("a return value", "run file", True),
]


@pytest.mark.parametrize("position, entry, measured_read", REFUSALS,
                         ids=[f"{p} ({e})" for p, e, _ in REFUSALS])
def test_a_call_past_the_bound_is_refused_before_the_loop_runs(position, entry, measured_read, tmp_path):
    text = program(POSITIONS[position][0], 4096, "n", measured_read)
    child = subprocess.run([sys.executable, "-c", _CHILD, text, entry, str(tmp_path)],
                           capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    report = json.loads(child.stdout.strip().splitlines()[-1])
    # A program run reports the error it ended with before raising.
    refused = report["outcome"] == "E23" or (entry == "run file" and "Error E23" in child.stdout)
    assert refused, (report, child.stdout[-500:])
    # Refused from the count, not by building gates until the budget ran out.
    assert report["seconds"] < 0.5, report
    assert report["megabytes"] < 200, report


PASSES = 3  # for int i in [0:2]
ROTATIONS = 4  # f's loop to n = 3
SHOTS = 2000
# Five standard deviations: a false alarm about once in 3.5 million runs.
FALSE_ALARM = 5.7e-7


def aer_counts(extra, shots):
    """The gates the program makes, written out by hand, as Aer runs them."""
    from qiskit import QuantumCircuit, transpile
    from qiskit_aer import AerSimulator

    circuit = QuantumCircuit(2, 2)
    for _ in range(PASSES):
        for _ in range(ROTATIONS):
            circuit.rx(0.1, 0)
        for name, angle in extra:
            circuit.rx(angle, 1) if name == "rx" else circuit.x(1)
    circuit.measure([0, 1], [0, 1])
    simulator = AerSimulator()
    return simulator.run(transpile(circuit, simulator), shots=shots).result().get_counts()


@pytest.mark.parametrize("position", POSITIONS)
def test_calls_within_the_bound_run_as_aer_runs_their_gates(position, tmp_path):
    body, extra = POSITIONS[position]
    text = program(body, 3, 2)
    ops = {"rx": PASSES * ROTATIONS}
    for name, _ in extra:
        ops[name] = ops.get(name, 0) + PASSES
    loaded = zx.OpenQASM().loads(text).count_ops()
    assert {name: count for name, count in loaded.items() if name != "measure"} == ops
    path = tmp_path / "fits.qasm"
    path.write_text(text)
    ours = zx.ZentrixProvider().get_backend("cedar_zentrix").run(str(path), shots=SHOTS).result().get_counts()
    theirs = aer_counts(extra, 4 * SHOTS)
    keys = sorted(set(ours) | set(theirs))
    table = [[ours.get(k, 0) for k in keys], [theirs.get(k, 0) for k in keys]]
    assert stats.chi2_contingency(table)[1] > FALSE_ALARM, (ours, theirs)


# Calls that never run, in loops that would pass the bound if they did (r is 0).
UNCALLED = {
    "the right of && that the left decides": "if (r < 0 && f(q[0]) == 1) { }",
    "the right of || that the left decides": "if (r == 0 || f(q[0]) == 1) { }",
    "an else branch not taken": "if (r == 0) { } else { r = f(q[0]); }",
    "a while body never entered": "while (r > 0) { r = f(q[0]); }",
    "the value of an assignment that selects no bit": "c[1:0] = f(q[0]);",
}


@pytest.mark.parametrize("position", UNCALLED)
def test_calls_that_never_run_count_nothing(position):
    circuit = zx.OpenQASM().loads(program(UNCALLED[position], 4096, "n"))
    assert {name: count for name, count in circuit.count_ops().items() if name != "measure"} == {}
