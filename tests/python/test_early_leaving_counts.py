"""Loops and subroutine calls that may be left early. Work whose size is known
ahead is refused before it starts when it passes the budget, but only the work
a run makes for certain counts: a program whose loops or calls, counted as if
they ran in full, would pass the 2^24 gates a program may make, while its run
leaves them early, loads and runs with exactly the gates its run makes."""
import pytest

import ZentrixLib as zx

HEAD = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nconst int n = 4096;\nqubit[2] q;\n'
PASSES = 4097  # [0:n] holds n + 1 integers; 4097 * 4097 > 2^24

# (program body on q[0], the x and z gates its run makes), the counts worked
# out by hand from what the program does.
CASES = {
    "a loop left by break": (
        "for int i in [0:n] { for int j in [0:n] { x q[0]; } if (i > 2) { break; } z q[0]; }\n",
        {"x": 4 * PASSES, "z": 3}),
    "a pass left by continue": (
        "for int i in [0:n] { z q[0]; if (i > 2) { continue; } for int j in [0:n] { x q[0]; } }\n",
        {"x": 3 * PASSES, "z": PASSES}),
    "a loop left by break in a subroutine": (
        "def f(qubit a) { for int j in [0:n] { x a; if (j > 2) { break; } } }\n"
        "for int i in [0:n] { f(q[0]); z q[0]; }\n",
        {"x": 4 * PASSES, "z": PASSES}),
    "a subroutine that returns before its loop": (
        "def f(qubit a) { z a; return; for int j in [0:n] { x a; } }\nfor int i in [0:n] { f(q[0]); }\n",
        {"z": PASSES}),
    "a subroutine that returns a value before its loop": (
        "def f(qubit a) -> int { x a; return 1; for int j in [0:n] { x a; } }\n"
        "int r;\nfor int i in [0:n] { r = f(q[0]); z q[0]; }\n",
        {"x": PASSES, "z": PASSES}),
    "a subroutine that ends the program": (
        "def f(qubit a) { for int j in [0:n] { x a; } end; }\nfor int i in [0:n] { f(q[0]); }\n",
        {"x": PASSES}),
    "a subroutine that calls one that ends the program": (
        "def g(qubit a) { z a; end; }\ndef f(qubit a) { for int j in [0:n] { x a; } g(a); }\n"
        "for int i in [0:n] { f q[0]; }\n",
        {"x": PASSES, "z": 1}),
    "a subroutine that ends the program, called in a condition": (
        "def e(qubit a) -> int { z a; end; return 1; }\n"
        "for int i in [0:n] { for int j in [0:n] { x q[0]; } if (e(q[0]) == 1) { } }\n",
        {"x": PASSES, "z": 1}),
    "a returned value that calls a subroutine left by break": (
        "def f(qubit a) -> int { for int j in [0:n] { x a; if (j > 2) { break; } } return 1; }\n"
        "def g(qubit a) -> int { return f(a) + 1; }\n"
        "int r;\nfor int i in [0:n] { r = g(q[0]); z q[0]; }\n",
        {"x": 4 * PASSES, "z": PASSES}),
}


def ops_without_measurements(circuit):
    return {name: count for name, count in circuit.count_ops().items() if name != "measure"}


@pytest.mark.parametrize("case", CASES)
def test_a_load_takes_work_left_early_and_makes_what_its_run_makes(case):
    body, ops = CASES[case]
    circuit = zx.OpenQASM().loads(HEAD + body)
    assert ops_without_measurements(circuit) == ops


@pytest.mark.parametrize("case", CASES)
def test_a_program_run_takes_work_left_early(case, tmp_path):
    # x on q[1] follows q[0]'s first reading (1); q[0] ends as 1 after an odd number of x.
    body, ops = CASES[case]
    path = tmp_path / "early.qasm"
    path.write_text(HEAD + "bit b;\noutput bit[2] o;\nx q[0];\nb = measure q[0];\nif (b) { x q[1]; }\n" + body
                    + "o = measure q;\n")
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
    counts = backend.run(str(path), shots=3).result().get_counts()
    ended = "end" in case  # o is never measured: it keeps its zeros
    expected = "00" if ended else "1" + str((1 + ops.get("x", 0)) % 2)
    assert counts == {expected: 3}
