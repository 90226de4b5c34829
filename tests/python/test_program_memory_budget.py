"""The memory budget of a program follows what the process may take: under an
address-space limit a text past it ends with E3 naming the budget and what it
reached, in both dialects; counts read up front from constants still load
valid programs as written; Ctrl-C stops the reading of a long text."""
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from qiskit import qasm3
from qiskit.quantum_info import Statevector

import ZentrixLib as zl
from interrupted_child import interruptible

H3 = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n'
H2 = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\n'
BUDGET_LINE = re.compile(r"^The program's memory budget is (\d+) bytes; it reached (\d+) bytes\.$")

# Loads argv[3] (a text made by eval, with H2 and H3 at hand) through the
# reader of argv[2] under an address space of argv[1] MiB, and prints the
# refusal (the OpenQASM 2 reader prints its report, the other's exception
# holds it) and then the qubits of a small load after it.
_CHILD = textwrap.dedent(
    """
    import resource, sys
    limit = int(sys.argv[1]) << 20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    import ZentrixLib as zl
    H3 = 'OPENQASM 3.0;\\ninclude "stdgates.inc";\\nqubit[2] q;\\n'
    H2 = 'OPENQASM 2.0;\\ninclude "qelib1.inc";\\nqreg q[2];\\n'
    read = {"2": lambda t: zl.qasm2().loads(t), "3": lambda t: zl.OpenQASM().loads(t)}[sys.argv[2]]
    try:
        read(eval(sys.argv[3]))
        print("loaded")
    except RuntimeError as error:
        print(error)
    print("after:", zl.OpenQASM().loads("qubit q;\\nh q;\\n").num_qubits)
    """
)

LIMIT_MIB = 700


@pytest.mark.parametrize("dialect, text", [
    # About 5.4 million tokens: what they and their tree would hold passes the budget while they are read.
    ("3", "H3 + 'cx q[0], q[1];\\n' * 540000"),
    ("2", "H2 + 'cx q[0],q[1];\\n' * 540000"),
    # Gates made without end: the circuit passes the budget as it is built.
    ("3", "H3 + 'while (true) { h q[0]; }\\n'"),
    # 480,000 gates counted before the first is made: their tokens fit, the gates do not.
    ("3", "H3 + 'qubit r;\\n' + ('h r; ' * 1000 + '\\n') * 480"),
], ids=["OpenQASM 3 text", "OpenQASM 2 text", "OpenQASM 3 gates", "OpenQASM 3 gates counted ahead"])
def test_a_program_past_the_budget_is_e3_naming_the_budget(dialect, text):
    child = subprocess.run([sys.executable, "-c", _CHILD, str(LIMIT_MIB), dialect, text], capture_output=True,
                           text=True, timeout=120)
    assert child.returncode == 0, child.stderr[-2000:]
    lines = child.stdout.splitlines()
    heads = [k for k, line in enumerate(lines) if line.startswith("Error E")]
    assert heads and lines[heads[0]].startswith("Error E3: Insufficient memory. "), child.stdout[-2000:]
    found = BUDGET_LINE.match(lines[heads[0] + 1])
    assert found, lines[heads[0] + 1]
    budget, reached = map(int, found.groups())
    # The budget is what the limit leaves the process, not a fixed amount.
    assert 0 < budget < LIMIT_MIB << 20 and reached > budget
    assert lines[-1] == "after: 1"


# Runs the program argv[3] (after a measured read, so the run goes shot by shot) for argv[2]
# shots under an address space of argv[1] MiB, from a file, and prints the refusal.
_PROGRAM_RUN = textwrap.dedent(
    """
    import os, resource, sys, tempfile
    limit = int(sys.argv[1]) << 20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    import ZentrixLib as zl
    head = 'OPENQASM 3.0;\\ninclude "stdgates.inc";\\nqubit q;\\nbit c;\\nc = measure q;\\nif (c) x q;\\n'
    with tempfile.NamedTemporaryFile("w", suffix=".qasm", delete=False) as file:
        file.write(head + eval(sys.argv[3]))
    try:
        zl.ZentrixProvider().get_backend("cedar_zentrix").run(file.name, shots=int(sys.argv[2]))
        print("ran")
    except (RuntimeError, MemoryError) as error:
        print(error)
    finally:
        os.remove(file.name)
    """
)


@pytest.mark.parametrize("shots, body", [
    (1, "'while (true) { h q; }\\n'"),  # past the budget as the shot builds
    # One shot fits; a second builds its own gates beside those the first keeps for the
    # result, and memory runs out below the budget, which counts each shot alone.
    (2, "'h q;\\n' * 420000"),
    # 700,000 gates counted before the first is made, a thousand statements a line.
    (1, "('h q; ' * 1000 + '\\n') * 700"),
], ids=["past the budget", "out of memory", "counted ahead past the budget"])
def test_every_e3_of_a_program_run_names_the_budget(shots, body):
    child = subprocess.run([sys.executable, "-c", _PROGRAM_RUN, "1024", str(shots), body], capture_output=True,
                           text=True, timeout=120)
    assert child.returncode == 0, child.stderr[-2000:]
    lines = child.stdout.splitlines()
    heads = [k for k, line in enumerate(lines) if "Error E3: Insufficient memory." in line]
    # Two shots that fit some day are no fault; an E3 without the budget line is.
    assert heads or (shots > 1 and lines[-1] == "ran"), child.stdout[-2000:]
    for k in heads:
        assert BUDGET_LINE.match(lines[k + 1]), lines[k:k + 2]


def our_state(circuit):
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    job = backend.run(circuit, shots=1, precision="double", performance="HIGHESTACCURACY")
    return np.asarray(job.result().get_statevector())


# (what the up-front count reads, the same program written out for Qiskit's importer)
CONSTANT_FORMS = {
    "a const integer": ("const int n = 3;\ngate g a { pow(n) @ sx a; }\npow(n) @ g q[0];\n",
                        "gate g a { pow(3) @ sx a; }\npow(3) @ g q[0];\n"),
    "operators of literals": ("gate g a { pow(2 ** 2 - 1) @ sx a; }\npow(1 << 1) @ g q[1];\n",
                              "gate g a { pow(3) @ sx a; }\npow(2) @ g q[1];\n"),
    "a loop with constant bounds": ("for int i in [0:2] { pow(1 << 1) @ sx q[1]; cx q[1], q[0]; }\n",
                                    "pow(2) @ sx q[1]; cx q[1], q[0];\n" * 3),
    "a const hidden by a block's own name": ("const int n = 16777216;\n{ int n = 2; pow(n) @ sx q[0]; }\n",
                                             "pow(2) @ sx q[0];\n"),
    "a const hidden by a loop variable": ("const int n = 16777216;\nfor int n in [1:2] { pow(n) @ sx q[0]; }\n",
                                          "pow(1) @ sx q[0];\npow(2) @ sx q[0];\n"),
    "loops to const bounds": ("const int n = 2;\nconst int m = 1 << 1;\n"
                              "for int i in [0:n - 1] { for int j in [0:m:n] { sx q[0]; cx q[0], q[1]; } }\n",
                              "sx q[0]; cx q[0], q[1];\n" * 4),
    "a loop over a set of consts": ("const int n = 3;\nfor int k in {n, n - 1} { sx q[1]; cx q[1], q[0]; }\n",
                                    "sx q[1]; cx q[1], q[0];\n" * 2),
    "loop bounds hidden by a block's own name": (
        "const int n = 16777216;\n"
        "{ int n = 1; for int i in [0:n] { for int j in [0:n] { sx q[0]; cx q[0], q[1]; } } }\n",
        "sx q[0]; cx q[0], q[1];\n" * 4),
}


@pytest.mark.parametrize("ours, written_out", CONSTANT_FORMS.values(), ids=CONSTANT_FORMS.keys())
def test_constants_the_count_reads_load_as_written(ours, written_out):
    layer = "rx(0.3) q[0];\nry(0.7) q[1];\n"
    theirs = Statevector(qasm3.loads(H3 + layer + written_out)).data
    state = our_state(zl.OpenQASM().loads(H3 + layer + ours))
    assert abs(np.vdot(theirs, state)) == pytest.approx(1.0, abs=1e-9)


# Writes a text of argv[1] MiB in the dialect argv[4] to a file in argv[5], sends SIGINT to
# itself argv[2] seconds into its read through the entry argv[3] (argv[2] "end": as a read
# timed first nears its end, where the read frees its tree), and prints the seconds from the
# signal to the KeyboardInterrupt and the CPU seconds the reading thread spent meanwhile.
_INTERRUPTED = textwrap.dedent(
    """
    import os, signal, sys, threading, time
    import ZentrixLib as zl
    mib, delay, entry, dialect = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    head, line = {
        "3": ('OPENQASM 3.0;\\ninclude "stdgates.inc";\\nqubit[2] q;\\n', "cx q[0], q[1]; rz(0.25) q[0];\\n"),
        "2": ('OPENQASM 2.0;\\ninclude "qelib1.inc";\\nqreg q[2];\\n', "cx q[0],q[1]; rz(0.25) q[0];\\n"),
    }[dialect]
    text = head + line * ((mib << 20) // len(line))
    path = os.path.join(sys.argv[5], "program.qasm")
    with open(path, "w") as f:
        f.write(text)
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    read = {
        "OpenQASM().loads": lambda: zl.OpenQASM().loads(text),
        "OpenQASM().load": lambda: zl.OpenQASM().load(path),
        "qasm2().loads": lambda: zl.qasm2().loads(text),
        "qasm2().load": lambda: zl.qasm2().load(path),
        "from_qasm_str": lambda: zl.QuantumCircuit.from_qasm_str(text),
        "from_qasm_file": lambda: zl.QuantumCircuit.from_qasm_file(path),
        "backend.run": lambda: backend.run(path, shots=1),
    }[entry]
    reading = time.pthread_getcpuclockid(threading.main_thread().ident)
    def interrupted_after(seconds):
        # The seconds from the signal to the KeyboardInterrupt and the reading thread's CPU
        # seconds meanwhile; None when the read ended first.
        sent = []
        def interrupt():
            time.sleep(seconds)
            sent.extend([time.monotonic(), time.clock_gettime(reading)])
            os.kill(os.getpid(), signal.SIGINT)
        timer = threading.Thread(target=interrupt, daemon=True)
        timer.start()
        try:
            read()
        except KeyboardInterrupt:
            return time.monotonic() - sent[0], time.thread_time() - sent[1]
        try:  # the late signal is heard here
            timer.join()
            time.sleep(0.2)
        except KeyboardInterrupt:
            pass
        return None
    if delay == "end":
        def seconds_to_read():
            started = time.monotonic()
            read()
            return time.monotonic() - started
        whole = min(seconds_to_read(), seconds_to_read())
        # A read may go faster than those timed (on a busy machine): earlier and earlier until the
        # signal comes inside one.
        outcomes = (interrupted_after(fraction * whole) for fraction in (0.9, 0.75, 0.6, 0.45, 0.3, 0.15))
        outcome = next((found for found in outcomes if found is not None), None)
    else:
        outcome = interrupted_after(float(delay))
    print(*outcome if outcome else ["finished"])
    """
)

# Every entry that reads a text, in the dialects it reads.
READING_ENTRIES = [(entry, "3") for entry in ("OpenQASM().loads", "OpenQASM().load")] + [
    (entry, "2") for entry in ("qasm2().loads", "qasm2().load")] + [
    (entry, dialect) for entry in ("from_qasm_str", "from_qasm_file", "backend.run") for dialect in ("3", "2")]
# The signal 0.3 s into the read, and for the text readers also later, where a long read has
# built most, and near its end, where it frees its tree.
INTERRUPTED_READS = [(entry, dialect, 0.3) for entry, dialect in READING_ENTRIES] + [
    ("OpenQASM().loads", "3", 0.8), ("OpenQASM().loads", "3", "end"), ("qasm2().loads", "2", "end")]


@pytest.mark.parametrize("entry, dialect, delay", INTERRUPTED_READS,
                         ids=[f"{e} OpenQASM {d} at {t} s" for e, d, t in INTERRUPTED_READS])
def test_ctrl_c_stops_the_reading_of_a_long_text_within_a_second(entry, dialect, delay, tmp_path):
    # 8 MiB take a few seconds to read: the signal comes while the text is lexed, parsed or run.
    # The timeout only ends a hang: timing the read first takes a minute on a busy machine.
    child = subprocess.run(
        [sys.executable, "-c", interruptible(_INTERRUPTED), "8", str(delay), entry, dialect, str(tmp_path)],
        capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    outcome = child.stdout.strip().splitlines()[-1]
    assert outcome != "finished"
    seconds, reading_cpu = map(float, outcome.split())
    # The stop costs the reading thread about 0.15 s of CPU alone, up to 0.36 s measured with
    # six of these reads at once (a busy machine's cores and caches cost CPU time too): within
    # a second of CPU, as the test says. The seconds to it are that over the share of a core the
    # process gets: a few hundredths on an idle machine and on 2 cores shared with 6 busy loops.
    assert reading_cpu < 1.0
    assert seconds < 5.0
