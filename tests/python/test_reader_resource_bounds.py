"""No text kills the process: programs that would exhaust the stack, memory or
time of the readers end with a numbered error in a child process under a 2 GB
address space, and the next load in the same process works. Time is CPU time,
which other processes sharing the cores do not stretch."""
import json
import re
import subprocess
import sys
import textwrap

import pytest

# The child builds the text of case argv[1] itself (some are megabytes long),
# reads it through the entry named in the case, and reports what happened and the CPU
# seconds it took; argv[4] is the folder for the files it writes.
_CHILD = textwrap.dedent(
    r"""
    import json, os, re, resource, sys, time
    import ZentrixLib as zl
    limit = int(sys.argv[3]) << 30
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    H3 = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[3] q;\n'
    ONE_QUBIT = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit q;\n'
    H2 = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[3];\n'
    folder = sys.argv[4]

    def written(text, name="program.qasm"):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode())
        return path

    def doubling(top, levels=21):
        chain = "".join(f"gate d{n} a, b {{ d{n - 1} a, b; d{n - 1} a, b; }}\n" for n in range(1, levels + 1))
        return H3 + "gate d0 a, b { cx a, b; }\n" + chain + top

    def spread(unit, count):
        # count units over lines of a thousand: a source line is at most 1 MiB.
        return (unit * 1000 + "\n") * (count // 1000)

    def filled(unit, head=H3, size=(16 << 20) - 4096):
        # In lines of 64 KiB or so: a source line is at most 1 MiB.
        line = unit * ((1 << 16) // len(unit)) + "\n"
        return head + line * ((size - len(head)) // len(line))

    def qasm2_gate_lines(count):
        words = ["rz(0.785398163397448) q[{1}];", "cx q[{0}],q[{1}];", "u3(0.1,0.2,0.3) q[{0}];",
                 "u2(0.785398163397448,pi) q[{1}];"]
        lines = (words[n % 4].format(n % 3, (n + 1) % 3) for n in range(count))
        return H2.replace("qreg q[3]", "qreg q[3];\ncreg c[3]") + "\n".join(lines) + "\n"

    def nested_loops(bound):
        return f"for int i in [0:{bound}] {{ for int j in [0:{bound}] {{ x q[0]; }} }}\n"

    SUBROUTINE_LOOP = "def f(qubit a) { for int j in [0:n] { x a; } }\n"

    def huge_include():
        path = os.path.join(folder, "huge.inc")
        with open(path, "wb") as f:
            f.truncate(1 << 30)  # a gigabyte, sparse
        return H3 + f'include "{path}";\n'

    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    ENTRIES = {
        "loads": lambda text: zl.OpenQASM().loads(text),
        "from_qasm_str": lambda text: zl.QuantumCircuit.from_qasm_str(text),
        "from_qasm_file": lambda text: zl.QuantumCircuit.from_qasm_file(written(text)),
        "run file": lambda text: backend.run(written(text), shots=1).result().get_counts(),
    }
    TEXTS = {
        "a loop in a definition named like a built-in":
            lambda: H3 + "gate h a { for uint i in [0:16777215] { U(0, 0, 0) a; } }\nh q[0];\n",
        "a doubling chain under rzz": lambda: doubling("gate rzz(t) a, b { d21 a, b; }\nrzz(1) q[0], q[1];\n"),
        "nested loops under rccx":
            lambda: H3 + "gate rccx a, b, c { for uint i in [0:4095] { for uint j in [0:4095] { ccx a, b, c; } } }\n"
                         "rccx q[0], q[1], q[2];\n",
        "an OpenQASM 2 sum of 40000 terms": lambda: H2 + "u1(" + "+".join(["1"] * 40000) + ") q[0];\n",
        "an OpenQASM 2 sum of 10^6 terms": lambda: H2 + "u1(" + "1+\n" * 10**6 + "1) q[0];\n",
        "an OpenQASM 3 sum of 200000 terms": lambda: H3 + "int x = " + "+".join(["1"] * 200000) + ";\n",
        "an OpenQASM 3 sum of 10^6 terms": lambda: H3 + "int x = " + "1+\n" * 10**6 + "1;\n",
        "10^6 indices": lambda: H3 + "bit[8] c;\nbool b = c" + spread("[0]", 10**6) + ";\n",
        "10^6 parentheses": lambda: H3 + "int x = " + spread("(", 10**6) + "1" + spread(")", 10**6) + ";\n",
        "10^6 blocks": lambda: H3 + spread("{", 10**6) + spread("}", 10**6) + "\n",
        "an else-if chain of 10^5 arms":
            lambda: H3 + "int v = -1;\n" + "".join(f"if (v == {i}) x q[0]; else\n" for i in range(10**5)) + "x q[1];\n",
        "10^6 modifiers": lambda: H3 + spread("inv @ ", 10**6) + "x q[0];\n",
        "20 MB of text": lambda: H3 + "x q[0];\n" * (20 << 17),
        "an include of a gigabyte": huge_include,
        "inv and pow(16777216)": lambda: H3 + "inv @ pow(16777216) @ x q[0];\n",
        "ctrl and pow(16777216)": lambda: H3 + "ctrl @ pow(16777216) @ x q[0], q[1];\n",
        "an OpenQASM 2 literal of a megabyte": lambda: H2 + "U(" + "1" * 10**6 + ", 0, 0) q[0];\n",
        "an OpenQASM 3 text tried as OpenQASM 2 first": lambda: H3 + "U(" + "1" * 10**6 + ", 0, 0) q[0];\n",
        "a slice of no bits": lambda: H3 + "bit[8] c;\nbool v = c[2:0];\n",
        "an overlong UTF-8 sequence": lambda: (H2 + "qreg r\xc0\xaf[1];\n").encode("latin-1"),
        "a surrogate in UTF-8": lambda: (H2 + "// \xed\xa0\x80\nqreg r[1];\n").encode("latin-1"),
        "a qubit twice through a one-qubit alias": lambda: H3 + "qubit[1] r;\nlet a = r;\ncx r[0], a[0];\n",
        "a qubit twice through a whole alias": lambda: H3 + "qubit[1] r;\nlet a = r;\ncx r, a;\n",
        "a doubling chain of 22 levels": lambda: H3 + "gate g0 a { x a; }\n" + "".join(
            f"gate g{n} a {{ g{n - 1} a; g{n - 1} a; }}\n" for n in range(1, 23)) + "g22 q[0];\n",
        "pow of a gate holding a pow": lambda: H3 + "gate pp a { pow(4096) @ x a; }\npow(4096) @ pp q[0];\n",
        "16 MiB - 4 KiB of {}": lambda: filled("{}"),
        "16 MiB - 4 KiB of U(0,0,0)q;": lambda: filled("U(0,0,0)q;", ONE_QUBIT),
        "16 MiB - 4 KiB of a[0];": lambda: filled("a[0];", ONE_QUBIT + "bit[1] a;\n"),
        "16 MiB - 4 KiB of h q;": lambda: filled("h q;", ONE_QUBIT),
        "24 MB of OpenQASM 2 in 10^6 gate lines": lambda: qasm2_gate_lines(10**6),
        "8 MiB of h q; after a measured read": lambda: filled(
            "h q;\n", ONE_QUBIT + "bit b;\nb = measure q;\nif (b) x q;\n", 8 << 20),
        "8 MiB of h q; after a measured read, many a line": lambda: filled(
            "h q;", ONE_QUBIT + "bit b;\nb = measure q;\nif (b) x q;\n", 8 << 20),
        "pow of a chain of pows": lambda: H3 + "gate p0 a { pow(64) @ x a; }\n" + "".join(
            f"gate p{n} a {{ pow(64) @ p{n - 1} a; }}\n" for n in range(1, 4)) + "p3 q[0];\n",
        "pow(2**12) of a gate holding one": lambda: H3 + "gate gp a { pow(2**12) @ x a; }\npow(2**12) @ gp q[0];\n",
        "pow(1 << 12) of a gate holding one":
            lambda: H3 + "gate gp a { pow(1 << 12) @ x a; }\npow(1 << 12) @ gp q[0];\n",
        "pow(n) of a gate holding one, n a const":
            lambda: H3 + "const int n = 4096;\ngate gp a { pow(n) @ x a; }\npow(n) @ gp q[0];\n",
        "a doubling chain of 19 levels called 16 times": lambda: doubling("d19 q[0], q[1];\n" * 16, 19),
        "a doubling chain of 18 levels in a loop of 1024 passes":
            lambda: doubling("for int i in [0:1023] { d18 q[0], q[1]; }\n", 18),
        # Loops bounded by const integers, counted where they start.
        "nested loops to a const n": lambda: H3 + "const int n = 4096;\n" + nested_loops("n"),
        "nested loops to n = 1 << 12": lambda: H3 + "const int n = 1 << 12;\n" + nested_loops("n"),
        "nested loops to n - 1": lambda: H3 + "const int n = 4097;\n" + nested_loops("n - 1"),
        "nested loops in a block to a const n": lambda: H3 + "const int n = 4096;\n{ " + nested_loops("n") + "}\n",
        "a loop with a const step": lambda: H3 + "const int n = 8192;\nconst int m = 2;\n"
                                            "for int i in [0:m:n] { for int j in [0:n] { x q[0]; } }\n",
        "a loop over a set of consts": lambda: H3 + "const int n = 1 << 23;\n"
                                                "for int k in {0, n} { for int i in [0:n] { x q[0]; } }\n",
        # Subroutine calls in loops bounded by const integers: their bodies count, their loops included.
        "a subroutine called in a loop to a const n": lambda: H3 + "const int n = 4096;\n" + SUBROUTINE_LOOP
                                                             + "for int i in [0:n] { f(q[0]); }\n",
        "a subroutine called in gate form in a loop": lambda: H3 + "const int n = 4096;\n" + SUBROUTINE_LOOP
                                                             + "for int i in [0:n] { f q[0]; }\n",
        "a subroutine through another, its value assigned, after a measured read":
            lambda: H3 + "const int n = 4096;\n" + SUBROUTINE_LOOP + "def g(qubit a) -> int { f(a); return 1; }\n"
                         "bit b;\nb = measure q[0];\nif (b) x q[0];\nint r;\nfor int i in [0:n] { r = g(q[0]); }\n",
    }
    case, entry = sys.argv[1], sys.argv[2]
    text = TEXTS[case]()
    held_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    started = time.process_time()
    budget_named = False
    try:
        ENTRIES[entry](text)
        outcome = "loaded"
    except RuntimeError as error:
        found = re.search(r"Error E(\d+)", str(error))
        outcome = f"E{found.group(1)}" if found else "RuntimeError: " + str(error).split("\n")[0]
        budget_named = re.search(r"^The program's memory budget is \d+ bytes; it reached \d+ bytes\.$",
                                 str(error), re.MULTILINE) is not None
    except Exception as error:
        outcome = type(error).__name__
    cpu_seconds = time.process_time() - started
    after = zl.OpenQASM().loads("OPENQASM 3.0;\nqubit q;\nU(0, 0, 0) q;\n").num_qubits
    # What the entry held beyond the process's peak before it.
    megabytes = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - held_before) // 1024
    print(json.dumps({"outcome": outcome, "budget_named": budget_named, "cpu_seconds": cpu_seconds,
                      "megabytes": megabytes, "after": after}))
    """
)

# (case, entry point, what it ends with); Ex is any numbered error of the reader. Work known
# ahead past the 2^24 elements a program may make is E23; within them, past the byte budget,
# it is E3 naming the budget.
CASES = [
    ("a loop in a definition named like a built-in", "loads", "Ex"),
    ("a doubling chain under rzz", "loads", "Ex"),
    ("nested loops under rccx", "from_qasm_str", "Ex"),
    ("an OpenQASM 2 sum of 40000 terms", "from_qasm_str", "E19"),
    ("an OpenQASM 2 sum of 40000 terms", "from_qasm_file", "E19"),
    ("an OpenQASM 2 sum of 40000 terms", "run file", "RuntimeError"),
    ("an OpenQASM 2 sum of 10^6 terms", "from_qasm_str", "E19"),
    ("an OpenQASM 3 sum of 200000 terms", "loads", "E48"),
    ("an OpenQASM 3 sum of 10^6 terms", "loads", "E48"),
    ("an OpenQASM 3 sum of 10^6 terms", "run file", "RuntimeError"),
    ("10^6 indices", "loads", "E48"),
    ("10^6 parentheses", "from_qasm_str", "E48"),
    ("10^6 blocks", "loads", "E48"),
    ("an else-if chain of 10^5 arms", "loads", "loaded"),
    ("10^6 modifiers", "loads", "loaded"),
    ("20 MB of text", "loads", "E3"),
    ("20 MB of text", "from_qasm_file", "RuntimeError"),
    ("an include of a gigabyte", "loads", "E3"),
    ("inv and pow(16777216)", "loads", "E3 naming the budget"),
    ("ctrl and pow(16777216)", "loads", "E3 naming the budget"),
    ("an OpenQASM 2 literal of a megabyte", "from_qasm_str", "Ex"),
    ("an OpenQASM 3 text tried as OpenQASM 2 first", "from_qasm_str", "Ex"),
    ("a slice of no bits", "loads", "E112"),
    ("an overlong UTF-8 sequence", "from_qasm_file", "RuntimeError"),
    ("an overlong UTF-8 sequence", "from_qasm_str", "E31"),  # OpenQASM 2 by its version line
    ("a surrogate in UTF-8", "from_qasm_file", "RuntimeError"),
    ("a qubit twice through a one-qubit alias", "from_qasm_str", "E87"),
    ("a qubit twice through a whole alias", "loads", "E87"),
    ("a doubling chain of 22 levels", "loads", "E3 naming the budget"),
    ("a doubling chain of 22 levels", "run file", "RuntimeError"),
    ("pow of a gate holding a pow", "from_qasm_str", "E3 naming the budget"),
    ("pow of a chain of pows", "loads", "E3 naming the budget"),
    ("pow(2**12) of a gate holding one", "loads", "E3 naming the budget"),
    ("pow(1 << 12) of a gate holding one", "loads", "E3 naming the budget"),
    ("pow(n) of a gate holding one, n a const", "loads", "E3 naming the budget"),
    ("a doubling chain of 19 levels called 16 times", "loads", "E3 naming the budget"),
    ("a doubling chain of 18 levels in a loop of 1024 passes", "loads", "E23"),
    ("nested loops to a const n", "loads", "E23"),
    ("nested loops to a const n", "run file", "RuntimeError"),
    ("nested loops to n = 1 << 12", "from_qasm_str", "E23"),
    ("nested loops to n - 1", "loads", "E23"),
    ("nested loops in a block to a const n", "loads", "E23"),
    ("a loop with a const step", "loads", "E23"),
    ("a loop over a set of consts", "loads", "E23"),
    ("a subroutine called in a loop to a const n", "loads", "E23"),
    ("a subroutine called in a loop to a const n", "run file", "RuntimeError"),
    ("a subroutine called in gate form in a loop", "from_qasm_str", "E23"),
    ("a subroutine through another, its value assigned, after a measured read", "run file", "E23"),
    ("16 MiB - 4 KiB of {}", "loads", "loaded or Ex"),
    ("16 MiB - 4 KiB of U(0,0,0)q;", "loads", "loaded or Ex"),
    ("16 MiB - 4 KiB of a[0];", "loads", "loaded or Ex"),
    ("16 MiB - 4 KiB of h q;", "loads", "loaded or Ex"),
    ("24 MB of OpenQASM 2 in 10^6 gate lines", "from_qasm_file", "loaded"),
    # 1.68 million gates after a read run shot by shot: each instruction charged once, they
    # fit the budget under 3 GiB and the shot ends (1.9 GB at its peak).
    ("8 MiB of h q; after a measured read", "run file", "loaded"),
    # 2.1 million gates counted before the first is made: past the budget under 2 GiB, want of memory.
    ("8 MiB of h q; after a measured read, many a line", "run file", "E3 naming the budget"),
]

# The address space a case's child may take, in GiB, where it is not 2.
ADDRESS_SPACE = {"24 MB of OpenQASM 2 in 10^6 gate lines": 3, "8 MiB of h q; after a measured read": 3}

# The CPU seconds a case's read may take, where it is not 20: the texts that load whole or run
# take about 7.5 s alone and up to 16 s on two cores shared with other tests' processes.
CPU_SECONDS = {"24 MB of OpenQASM 2 in 10^6 gate lines": 40, "8 MiB of h q; after a measured read": 40}

# Cases refused from what their definitions say, before any gate is made:
# (CPU seconds, megabytes held by the entry) at most.
QUICK_REFUSALS = {
    "a doubling chain of 22 levels": (0.5, 200),
    "pow of a gate holding a pow": (0.5, 200),
    "pow of a chain of pows": (0.5, 200),
    "pow(2**12) of a gate holding one": (0.5, 200),
    "pow(1 << 12) of a gate holding one": (0.5, 200),
    "pow(n) of a gate holding one, n a const": (0.5, 200),
    "a doubling chain of 19 levels called 16 times": (0.5, 200),
    "a doubling chain of 18 levels in a loop of 1024 passes": (0.5, 200),
    "nested loops to a const n": (0.5, 200),
    "nested loops to n = 1 << 12": (0.5, 200),
    "nested loops to n - 1": (0.5, 200),
    "nested loops in a block to a const n": (0.5, 200),
    "a loop with a const step": (0.5, 200),
    "a loop over a set of consts": (0.5, 200),
    "a subroutine called in a loop to a const n": (0.5, 200),
    "a subroutine called in gate form in a loop": (0.5, 200),
    "a subroutine through another, its value assigned, after a measured read": (0.5, 200),
}


@pytest.mark.parametrize("case, entry, expected", CASES, ids=[f"{c[0]} ({c[1]})" for c in CASES])
def test_a_hostile_text_ends_honestly_and_the_reader_goes_on(case, entry, expected, tmp_path):
    gigabytes = str(ADDRESS_SPACE.get(case, 2))
    # The child writes its files into the test's folder, which pytest removes. The timeout only
    # ends a hang: the bound on the work is the CPU time below.
    child = subprocess.run([sys.executable, "-c", _CHILD, case, entry, gigabytes, str(tmp_path)],
                           capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    report = json.loads(child.stdout.strip().splitlines()[-1])
    outcome = report["outcome"]
    numbered = outcome[0] == "E" and outcome[1:].isdigit()
    if expected == "Ex":
        assert numbered, outcome
    elif expected == "E3 naming the budget":
        # A refusal for want of memory names the budget and what the work would reach: in the
        # exception, or for a file run in the report printed before it.
        printed = re.search(r"^Error E3: Insufficient memory\..*\nThe program's memory budget is \d+ bytes; "
                            r"it reached \d+ bytes\.$", child.stdout, re.MULTILINE)
        assert (outcome, report["budget_named"]) == ("E3", True) or (entry == "run file" and printed), outcome
    elif expected == "loaded or Ex":
        assert numbered or outcome == "loaded", outcome
    elif expected == "RuntimeError":
        # The file entry points name the file: a refusal, never another exception.
        assert outcome.startswith("RuntimeError") or (outcome[0] == "E" and outcome[1:].isdigit()), outcome
    else:
        assert outcome == expected
    cpu_seconds, megabytes = QUICK_REFUSALS.get(case, (CPU_SECONDS.get(case, 20), None))
    assert report["cpu_seconds"] < cpu_seconds, report
    assert megabytes is None or report["megabytes"] < megabytes
    assert report["after"] == 1


def _declarations(kind, count):
    lines = {
        "gate": lambda n: f"gate g{n} a {{ }}\n",
        "creg": lambda n: f"creg c{n}[1];\n",
        "qreg": lambda n: f"qreg r{n}[1];\n",
        "opaque": lambda n: f"opaque o{n} a;\n",
    }[kind]
    return 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\n' + "".join(lines(n) for n in range(count))


@pytest.mark.parametrize("kind", ["gate", "creg", "qreg", "opaque"])
def test_declarations_are_read_in_linear_time(kind):
    import time

    import ZentrixLib as zl

    def seconds(count):
        # The reading thread's CPU time: neither other processes on the cores nor other
        # threads of this one count.
        text = _declarations(kind, count)
        started = time.thread_time()
        try:
            zl.QuantumCircuit.from_qasm_str(text)
        except ValueError as error:
            # The register totals are passed at the 1000th bit, not after every declaration was read.
            assert str(error) in ("Invalid number of classical bits passed.", "Invalid number of qubits passed.")
        return time.thread_time() - started

    half, whole = seconds(20000), seconds(40000)
    assert whole < 2
    assert whole < max(2.5 * half, 0.25)


# --- the length of a source line ------------------------------------------------------------------

LINE_BOUND = 1 << 20
LINE_HEADS = {2: 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\ncreg c[1];\n',
              3: 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nbit[1] c;\n'}


def gate_line(length):
    """A line of `length` bytes (its line end not counted): x q[0]; as often as it fits, then spaces."""
    whole = "x q[0];" * (length // 7)
    return whole + " " * (length - len(whole))


@pytest.mark.parametrize("dialect", [2, 3])
@pytest.mark.parametrize("entry", ["from_qasm_str", "from_qasm_file"])
@pytest.mark.parametrize("length", [LINE_BOUND, LINE_BOUND + 1])
def test_a_source_line_is_at_most_a_mebibyte_in_either_dialect(dialect, entry, length, tmp_path, capfd):
    import ZentrixLib as zl

    text = LINE_HEADS[dialect] + gate_line(length) + "\nmeasure q[0] -> c[0];\n"
    path = tmp_path / "line.qasm"
    path.write_text(text)
    read = {"from_qasm_str": lambda: zl.QuantumCircuit.from_qasm_str(text),
            "from_qasm_file": lambda: zl.QuantumCircuit.from_qasm_file(str(path))}[entry]
    if length <= LINE_BOUND:
        assert read().count_ops() == {"x": length // 7, "measure": 1}
        return
    with pytest.raises(RuntimeError) as refusal:
        read()
    # E3 at the line's first byte too many: in the message, or in the report printed before it.
    report = str(refusal.value) + capfd.readouterr().out
    assert re.search(rf"Error E3: Insufficient memory\. (Found )?in line:? 5 at character position:? {LINE_BOUND + 1}\b",
                     report), report[-500:]
    assert zl.QuantumCircuit.from_qasm_str(LINE_HEADS[dialect]).num_qubits == 1


@pytest.mark.parametrize("length", [LINE_BOUND, LINE_BOUND + 1])
def test_a_program_run_holds_its_lines_to_the_same_bound(length, tmp_path, capfd):
    import ZentrixLib as zl

    # x on q[0] length // 7 times, read; counts show the bit.
    text = (LINE_HEADS[3] + gate_line(length) + "\nc[0] = measure q[0];\nif (c[0]) { x q[0]; }\n")
    path = tmp_path / "line.qasm"
    path.write_text(text)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    if length <= LINE_BOUND:
        assert backend.run(str(path), shots=2).result().get_counts() == {str(length // 7 % 2): 2}
        return
    with pytest.raises(RuntimeError):
        backend.run(str(path), shots=2)
    assert f"Error E3: Insufficient memory. Found in line 5 at character position {LINE_BOUND + 1}" in capfd.readouterr().out
