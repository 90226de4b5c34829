"""OpenQASM files run through BackendV2.run: OpenQASM 2.0 and measurement-free
OpenQASM 3 files as circuits, programs that read measured values shot by shot,
and circuits that carry their OpenQASM 3 program."""
import math
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from scipy import stats

import ZentrixLib as zx
from interrupted_child import interrupted_by_timer

# Five standard deviations: a false alarm about once in 3.5 million runs.
FALSE_ALARM = 5.7e-7

E83 = ("Error E83: This circuit can't be run using the 'OpenQASM.load' or 'OpenQASM.loads' methods or using "
       "'QuantumCircuit.from_qasm_file' or 'QuantumCircuit.from_qasm_str' methods. Use 'BackendV2:run' instead.")

# q[1] follows the value measured on q[0]; q[0] first turned by theta.
FOLLOWER = """OPENQASM 3;
include "stdgates.inc";
input float[64] theta;
qubit[2] q;
bit b;
output bit[2] res;
rx(theta) q[0];
b = measure q[0];
float[64] f = b;
rx(f * pi) q[1];
res[0] = measure q[0];
res[1] = measure q[1];
"""

# An output register beside another register: counts show the output register only.
OUTPUT_AND_OTHER = """OPENQASM 3;
include "stdgates.inc";
qubit[2] q;
output bit[2] o;
bit[2] other;
h q[0];
ry(1.2) q[1];
o[0] = measure q[0];
o[1] = measure q[1];
other = measure q;
"""


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.fixture
def write(tmp_path):
    def writer(name, text):
        path = tmp_path / name
        path.write_text(text)
        return str(path)
    return writer


def theta_input(theta):
    return [{"param": "theta", "values": [repr(theta)]}]


def binomial_pvalue(successes, trials, p):
    return stats.binomtest(successes, trials, p).pvalue


@pytest.mark.parametrize("shots", [50, 400])
def test_a_program_reading_measured_values_runs_shot_by_shot(backend, write, shots):
    theta = 1.1
    path = write("follower.qasm", FOLLOWER)
    job = backend.run(path, shots=shots, inputs=theta_input(theta))
    assert job.status() == zx.JobStatus.DONE
    counts = job.result().get_counts()
    assert set(counts) <= {"00", "11"} and sum(counts.values()) == shots
    assert binomial_pvalue(counts.get("11", 0), shots, math.sin(theta / 2) ** 2) > FALSE_ALARM


def test_sequential_and_worker_runs_share_the_distribution(backend, write):
    path = write("follower.qasm", FOLLOWER)
    sequential = backend.run(path, shots=400, max_threads=1, inputs=theta_input(2.0)).result().get_counts()
    spread = backend.run(path, shots=400, inputs=theta_input(2.0)).result().get_counts()
    table = [[sequential.get(k, 0) for k in ("00", "11")], [spread.get(k, 0) for k in ("00", "11")]]
    assert stats.chi2_contingency(table)[1] > FALSE_ALARM


# Twenty fair coins a shot, the first one read back before the rest are measured.
TWENTY_COINS = """OPENQASM 3;
include "stdgates.inc";
qubit[20] q;
output bit[20] o;
bit b;
h q;
b = measure q[0];
if (b) { x q[0]; }
o = measure q;
"""


def test_the_shot_workers_of_a_program_run_draw_independent_outcomes(backend, write):
    # Workers seeded alike would repeat each other's outcomes; 96 draws of 2^19
    # equally likely ones repeat one with a chance below 1%, three with about 1e-7.
    memory = backend.run(write("coins.qasm", TWENTY_COINS), shots=96, max_threads=8).result().get_memory()
    assert len(memory) == 96
    assert len(set(memory)) >= 93, memory


def test_every_execution_gets_the_global_phase_option(backend, write):
    # Deterministic: q[0] is 1, so q[1] is turned by rx(pi) = -iX, and the result keeps the first execution.
    path = write("certain.qasm", FOLLOWER.replace("rx(theta) q[0];", "x q[0];"))
    phase = 0.7
    result = backend.run(path, shots=3, global_phase=phase, precision="double", inputs=theta_input(0.0)).result()
    assert result.get_counts() == {"11": 3}
    expected = np.zeros(4, dtype=complex)
    expected[3] = -1j * np.exp(1j * phase)
    assert np.allclose(result.get_statevector(), expected, atol=1e-12)


# A loop of a random number of passes, then a turn by an angle that grows with
# the passes: shots that run as many passes as earlier ones and shots that run
# more must each turn q by their own count.
REPEAT_THEN_TURN = """OPENQASM 3;
include "stdgates.inc";
qubit q;
qubit a;
bit b = 1;
int n = 0;
output bit r;
while (b) {
  reset a;
  ry(1.2) a;
  b = measure a;
  n += 1;
}
rx(0.7 * n) q;
r = measure q;
"""


@pytest.mark.parametrize("max_threads", [1, 4])
def test_later_shots_of_a_loop_turn_by_their_own_pass_count(backend, write, max_threads):
    shots = 3000
    counts = backend.run(write("repeat.qasm", REPEAT_THEN_TURN), shots=shots, max_threads=max_threads,
                         precision="double").result().get_counts()
    again = np.sin(0.6) ** 2  # another pass follows one that measured 1
    passes = np.arange(1, 80)
    ones = float(np.sum((1 - again) * again ** (passes - 1) * np.sin(0.35 * passes) ** 2))
    assert sum(counts.values()) == shots
    assert binomial_pvalue(counts.get("1", 0), shots, ones) > FALSE_ALARM


def test_load_refuses_a_program_that_reads_measured_values(write, capsys):
    path = write("follower.qasm", FOLLOWER)
    with pytest.raises(RuntimeError) as error:
        zx.OpenQASM().load(path, inputs=theta_input(0.5))
    assert str(error.value).startswith("Error importing OpenQASM 3 source file.\nError E83: ")
    report = capsys.readouterr().out
    assert report.startswith(E83 + f" in line: 9 at character position: 16 in the file {path}\n")


def test_an_openqasm2_file_runs_as_a_circuit(backend, write):
    path = write("bell2.qasm", 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\ncreg c[2];\n'
                               "h q[0];\ncx q[0],q[1];\nmeasure q -> c;\n")
    job = backend.run(path, shots=200)
    assert job.status() == zx.JobStatus.DONE
    counts = job.result().get_counts()
    assert set(counts) <= {"00", "11"} and sum(counts.values()) == 200
    assert binomial_pvalue(counts.get("11", 0), 200, 0.5) > FALSE_ALARM


def test_a_measurement_free_openqasm3_file_runs_as_a_circuit(backend, write):
    path = write("bell3.qasm", 'OPENQASM 3;\ninclude "stdgates.inc";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n')
    result = backend.run(path, precision="double").result()
    expected = np.array([1, 0, 0, 1]) / math.sqrt(2)
    assert np.allclose(result.get_statevector(), expected, atol=1e-12)


@pytest.mark.parametrize("text, refusal", [
    ("OPENQASM 3;\nqubit[2] q;\nh q[0]\ncx q[0], q[1];\n", "Error loading OpenQASM file: "),
    ('OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[2];\nh q[5];\n', "Error loading QASM2 file: "),
])
def test_a_file_that_does_not_read_prints_the_readers_report_and_is_refused(backend, write, capsys, text, refusal):
    path = write("broken.qasm", text)
    with pytest.raises(RuntimeError) as error:
        backend.run(path)
    assert str(error.value) == refusal + path + "\n"
    # One report, of the reader the version line names, with its code.
    printed = capsys.readouterr().out
    assert re.match(r"Error E\d+: ", printed) and printed.count("Error") == 1 and "E31" not in printed


def test_file_names_that_name_no_program(backend, tmp_path):
    with pytest.raises(RuntimeError) as error:
        backend.run("")
    assert str(error.value) == "Invalid file name passed for qasm_file.\n"
    with pytest.raises(RuntimeError):
        backend.run(str(tmp_path / "missing.qasm"))


@pytest.mark.parametrize("text", [
    'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\nh q[0];\n',
    "OPENQASM 3; qubit q; h q;",
])
def test_program_text_in_place_of_a_file_name_is_named_as_such(backend, text, capsys):
    with pytest.raises(RuntimeError) as error:
        backend.run(text)
    message = str(error.value)
    assert "looks like OpenQASM source text" in message
    # The next step for any program, one read while it runs included: its file's path.
    assert "write it to a file and pass the file's path" in message
    assert "from_qasm_str" in message and "OpenQASM().loads" in message
    assert text not in message and "QASM2" not in message
    assert capsys.readouterr().out == ""


def test_a_program_run_with_zero_shots_ends_in_error(backend, write):
    job = backend.run(write("follower.qasm", FOLLOWER), shots=0, inputs=theta_input(1.0))
    assert job.status() == zx.JobStatus.ERROR
    assert job.result().get_memory() == []


def test_a_program_run_appends_its_shots_to_the_data_file(backend, write, tmp_path):
    data = tmp_path / "new" / "folder" / "bits.txt"
    job = backend.run(write("follower.qasm", FOLLOWER), shots=150, file=str(data), inputs=theta_input(1.0))
    lines = data.read_text().splitlines()
    assert len(lines) == 150 and set(lines) <= {"00", "11"}
    assert sorted(lines) == sorted(job.result().get_memory())


def output_distribution(counts):
    # P(o[0]) = 1/2 and P(o[1]) = sin^2(0.6), independent.
    p1 = math.sin(0.6) ** 2
    return {"00": 0.5 * (1 - p1), "01": 0.5 * (1 - p1), "10": 0.5 * p1, "11": 0.5 * p1}


def assert_output_counts(counts, shots):
    expected = output_distribution(counts)
    assert set(counts) <= set(expected) and sum(counts.values()) == shots
    observed = [counts.get(k, 0) for k in sorted(expected)]
    assert stats.chisquare(observed, [shots * expected[k] for k in sorted(expected)])[1] > FALSE_ALARM


@pytest.mark.parametrize("shots", [50, 400])
def test_a_circuit_from_qasm_str_counts_its_output_register(backend, shots):
    circuit = zx.QuantumCircuit.from_qasm_str(OUTPUT_AND_OTHER)
    assert_output_counts(backend.run(circuit, shots=shots).result().get_counts(), shots)


@pytest.mark.parametrize("shots", [50, 400])
def test_the_openqasm_option_pairs_a_circuit_with_its_reader(backend, shots):
    reader = zx.OpenQASM()
    circuit = reader.loads(OUTPUT_AND_OTHER)
    assert_output_counts(backend.run(circuit, shots=shots, OpenQASM=reader).result().get_counts(), shots)


def test_an_asynchronous_run_keeps_its_program_while_the_reader_loads_another(backend):
    reader = zx.OpenQASM()
    circuit = reader.loads(OUTPUT_AND_OTHER)
    job = backend.run(circuit, shots=400, OpenQASM=reader, mode="async")
    for _ in range(20):
        reader.loads("OPENQASM 3;\nqubit q;\noutput bit zz;\nx q;\nzz = measure q;\n")
    job.wait_for_final_state(wait=0.01)
    assert job.status() == zx.JobStatus.DONE
    assert_output_counts(job.result().get_counts(), 400)


def test_prints_come_back_after_a_parallel_program_run(backend, write, capsys):
    backend.run(write("follower.qasm", FOLLOWER), shots=300, inputs=theta_input(1.0))
    printing = write("print.qasm", 'OPENQASM 3;\ninclude "stdgates.inc";\nqubit q;\nprint("hello");\n')
    capsys.readouterr()
    zx.OpenQASM().load(printing)
    assert "hello" in capsys.readouterr().out
    zx.OpenQASM().loads('OPENQASM 3;\ninclude "stdgates.inc";\nqubit q;\nprint("again");\n')
    assert "again" in capsys.readouterr().out


@pytest.mark.parametrize("max_threads", [1, 10])
def test_an_interrupt_ends_a_program_run_and_the_backend_runs_again(write, max_threads):
    path = write("follower.qasm", FOLLOWER)
    script = textwrap.dedent(f"""
        import ZentrixLib as zx
        backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
        inputs = [{{"param": "theta", "values": ["1.0"]}}]
        interrupt_main_after(0.5)
        try:
            backend.run({path!r}, shots=10 ** 7, max_threads={max_threads}, inputs=inputs)
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", *since_interrupt())
        print(sum(backend.run({path!r}, shots=20, inputs=inputs).result().get_counts().values()))
    """)
    out = subprocess.run([sys.executable, "-c", interrupted_by_timer(script)], capture_output=True, text=True,
                         timeout=300)
    outcome = out.stdout.split()
    assert outcome[:1] == ["interrupted"] and outcome[3:] == ["20"], out.stdout + out.stderr
    seconds, calling_cpu = map(float, outcome[1:3])
    # On one thread the shots run on the calling thread, whose CPU time after the interrupt
    # the machine's load does not stretch; on more, workers run them and the wall time shows
    # when they stop: room for a machine at four times its cores' load (1.5 s on an idle one).
    assert calling_cpu < 1.5 and seconds < 6.0, (seconds, calling_cpu)


def program_when_one(statement):
    """A program whose shots run statement when their measured bit is 1."""
    return ("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit q;\nbit b;\noutput bit o;\nh q;\nb = measure q;\n"
            f"float a = 0.0 / 0.0;\nif (b) {{ {statement} }}\no = measure q;\n")


# A NaN angle, which the shots that reach it refuse.
NAN_WHEN_ONE = program_when_one("rx(a) q;")


@pytest.mark.parametrize("max_threads", [1, 4])
def test_a_failing_shot_fails_the_whole_run_with_its_reason(backend, write, max_threads):
    # 150 shots: half of them fail; the chance that none does is 2**-150.
    with pytest.raises(RuntimeError) as error:
        backend.run(write("nan.qasm", NAN_WHEN_ONE), shots=150, max_threads=max_threads)
    assert "\nError E23: The number provided is out of range. Found in line: 9 " in str(error.value)


# Shots whose measured bit is 1 never end.
ENDLESS_WHEN_ONE = program_when_one("while (true) { }")


def test_an_interrupt_stops_shot_workers_that_loop_for_ever(write):
    path = write("endless.qasm", ENDLESS_WHEN_ONE)
    script = textwrap.dedent(f"""
        import ZentrixLib as zx
        backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
        interrupt_main_after(0.3)
        try:
            backend.run({path!r}, shots=150, max_threads=4, guide=["0"])
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", since_interrupt()[0])
    """)
    # The first shot (on the calling thread) is guided to 0; a worker meets a 1 at once.
    out = subprocess.run([sys.executable, "-c", interrupted_by_timer(script)], capture_output=True, text=True,
                         timeout=300)
    outcome = out.stdout.split()
    assert outcome[:1] == ["interrupted"], out.stdout + out.stderr
    # The workers loop without end: wall time, with room for a machine at four times its
    # cores' load (half a second on an idle one).
    assert float(outcome[1]) < 2.0, outcome


# Registers may be declared anywhere at global scope, also after the first
# read of a measured value.
LATE_REGISTERS = """OPENQASM 3;
include "stdgates.inc";
qubit[2] q;
bit b;
ry(1.1) q[0];
b = measure q[0];
if (b) x q[1];
qubit r;
bit[2] out;
ry(0.7) r;
out[0] = measure q[1];
out[1] = measure r;
"""


def late_registers_reference():
    """The same program as a Qiskit circuit, built by hand."""
    from qiskit import ClassicalRegister, QuantumCircuit, QuantumRegister
    q, r = QuantumRegister(2, "q"), QuantumRegister(1, "r")
    b, out = ClassicalRegister(1, "b"), ClassicalRegister(2, "out")
    circuit = QuantumCircuit(q, b, r, out)
    circuit.ry(1.1, q[0])
    circuit.measure(q[0], b[0])
    with circuit.if_test((b[0], 1)):
        circuit.x(q[1])
    circuit.ry(0.7, r[0])
    circuit.measure(q[1], out[0])
    circuit.measure(r[0], out[1])
    return circuit


@pytest.mark.parametrize("max_threads", [1, 4])
def test_registers_declared_after_a_measured_read_take_part_in_the_run(backend, write, max_threads):
    from qiskit_aer import AerSimulator
    shots = 600
    ours = backend.run(write("late.qasm", LATE_REGISTERS), shots=shots, max_threads=max_threads).result().get_counts()
    theirs = AerSimulator(seed_simulator=7).run(late_registers_reference(), shots=shots).result().get_counts()
    theirs = {key.replace(" ", ""): n for key, n in theirs.items()}
    # out[0] always repeats b: only four of the eight outcomes occur.
    assert set(ours) <= {"000", "011", "100", "111"} and sum(ours.values()) == shots
    keys = sorted(set(ours) | set(theirs))
    table = [[ours.get(k, 0) for k in keys], [theirs.get(k, 0) for k in keys]]
    assert stats.chi2_contingency(table)[1] > FALSE_ALARM


# --- measurements into values the circuit holds no bits for ------------------------------------

# m takes a measurement of q in |+>, then h q: r is 0 or 1 with probability 1/2
# when the measurement collapses q, and always 0 when it is dropped.
COLLAPSE_THEN_H = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[{n}] q;\n{declaration}\nbit[{n}] r;\n' \
                  "h q;\n{measure}\nh q;\nr = measure q;\n"


@pytest.mark.parametrize("n, declaration, measure", [
    (1, "int m;", "m = measure q[0];"),
    (1, "bool m;", "m = measure q[0];"),
    (2, "int[2] m;", "m = measure q;"),
    (2, "uint[2] m;", "m = measure q;"),
    (2, "angle[2] m;", "m = measure q;"),
    (1, "int[4] m;", "m[2] = measure q[0];"),
    (1, "angle[4] m;", "measure q[0] -> m[0];"),
    (1, "", "int m = measure q[0];"),
])
def test_a_measurement_into_a_value_without_bits_collapses_its_qubits(backend, write, capsys, n, declaration,
                                                                       measure):
    text = COLLAPSE_THEN_H.format(n=n, declaration=declaration, measure=measure)
    # The circuit cannot hold the value: loading refuses it as a program that reads measured values.
    with pytest.raises(RuntimeError, match="^Error importing OpenQASM 3 source file.\nError E83: "):
        zx.OpenQASM().loads(text)
    capsys.readouterr()
    shots = 400
    counts = backend.run(write("collapse.qasm", text), shots=shots).result().get_counts()
    for k in range(n):
        ones = sum(count for bits, count in counts.items() if bits[n - 1 - k] == "1")
        assert binomial_pvalue(ones, shots, 0.5) > FALSE_ALARM, (k, counts)


@pytest.mark.parametrize("declaration, measure, condition", [
    # The language reads bit[2] "10" as int[2] -2 (two's complement) and as uint[2] 2.
    ("int[2] m;", "m = measure q;", "m == -2"),
    ("uint[2] m;", "m = measure q;", "m == 2"),
    ("int m;", "m = measure q;", "m == 2"),
    ("bool m;", "m = measure q[1];", "m"),
    ("angle[2] m;", "m = measure q;", "m == pi"),
    ("int[4] m = 1;", "m[2] = measure q[1];", "m == 5"),
    ("uint[4] m;", "measure q[1] -> m[3];", "m == 8"),
])
def test_a_measured_value_is_converted_as_the_language_converts_bits(backend, write, declaration, measure,
                                                                     condition):
    text = (f'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n{declaration}\nbit[2] r;\n'
            f"x q[1];\n{measure}\nif ({condition}) {{ x q[0]; }}\nr = measure q;\n")
    assert backend.run(write("converted.qasm", text), shots=20).result().get_counts() == {"11": 20}


@pytest.mark.parametrize("statement", ["measure q -> m;", "measure q[0] -> f;"])
def test_an_arrow_into_a_value_that_is_no_bit_is_refused_with_e28(backend, write, capsys, statement):
    text = f"OPENQASM 3.0;\nqubit[1] q;\nint m;\nfloat f;\n{statement}\n"
    with pytest.raises(RuntimeError, match="^Error importing OpenQASM 3 source file.\nError E28: "):
        zx.OpenQASM().loads(text)
    with pytest.raises(RuntimeError, match="^Error loading OpenQASM file: "):
        backend.run(write("arrow.qasm", text), shots=10)
    assert "Error E28: Classical register expected." in capsys.readouterr().out


def test_a_compound_assignment_measures_in_its_target_once(backend, write):
    # flip measures q after h; c[flip(q)] ^= "1" starts from c = 01. Once: r = b and
    # c = 00 or 11. Read and written at two indices, r = 1 could come with c = 01.
    text = ('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit q;\nbit[2] c = "01";\nbit r;\n'
            "def flip(qubit p) -> int { h p; bit b = measure p; return int[32](b); }\n"
            'c[flip(q)] ^= "1";\nr = measure q;\n')
    counts = backend.run(write("compound.qasm", text), shots=400).result().get_counts()
    assert set(counts) == {"000", "111"}, counts


# --- the registers of a program run's result ----------------------------------------------------

# Deterministic programs that read a measured bit, with the text of their own
# bit registers (the last declared first, each highest element first) and
# those registers as declared. Counts give the shot's outcome text: the
# output registers when there are any, else every register.
RESULT_REGISTER_CASES = {
    # c = 101, d = 10
    "several registers": ("qubit[2] q;\nbit[3] c;\nbit[2] d;\nx q[0];\nc[0] = measure q[0];\nif (c[0]) x q[1];\n"
                          "c[2] = measure q[1];\nd[1] = measure q[0];\n",
                          "10101", "10101", [("c", 3), ("d", 2)]),
    # b = 1, then late = 01 declared after b was read
    "declared after a read": ("qubit[2] q;\nbit b;\nx q[1];\nb = measure q[1];\nif (b) x q[0];\nbit[2] late;\n"
                              "late[0] = measure q[0];\n",
                              "011", "011", [("b", 1), ("late", 2)]),
    # t is declared in a block: it is no register of the program; c = 11
    "bit in a block": ("qubit[2] q;\nbit[2] c;\nx q[0];\nc[0] = measure q[0];\n"
                       "if (c[0]) { bit t; t = measure q[0]; c[1] = t; }\n",
                       "11", "11", [("c", 2)]),
    # o = 10 is the output; e = 1 is kept in the circuit too
    "an output beside another": ("qubit[2] q;\noutput bit[2] o;\nbit e;\nx q[1];\ne = measure q[1];\n"
                                 "if (e) x q[0];\no[1] = measure q[0];\n",
                                 "110", "10", [("o", 2), ("e", 1)]),
}


@pytest.mark.parametrize("max_threads", [1, 4])
@pytest.mark.parametrize("case", RESULT_REGISTER_CASES)
def test_a_program_runs_result_keeps_the_programs_own_registers(backend, write, tmp_path, case, max_threads):
    body, register_text, outcome, registers = RESULT_REGISTER_CASES[case]
    path = write("registers.qasm", 'OPENQASM 3.0;\ninclude "stdgates.inc";\n' + body)
    result = backend.run(path, shots=150, max_threads=max_threads).result()
    assert result.get_counts() == {outcome: 150}
    assert result.get_classicalregister() == register_text
    assert result.data(0)["creg"] == register_text
    assert str(result).endswith(f",classical_bits = {len(register_text)})")
    # The saved state carries the program's registers, and reads back.
    state = tmp_path / "program.zstate"
    result.SaveSystemStateToDiskFile(str(state))
    restored = zx.QuantumCircuit(simulation_state_file=str(state))
    assert restored.num_clbits == len(register_text)
    assert [line for line in restored.qasm().splitlines() if line.startswith("creg")] == [
        f"creg {name}[{size}];" for name, size in registers]


# Whether the program reads a measured value (a program run) or not (its
# circuit runs), its outcome is c alone: t is declared in a block. c = 10.
@pytest.mark.parametrize("read", ["", "if (c[1]) { x q[1]; }\n"])
def test_a_bit_declared_in_a_block_takes_no_part_in_the_outcome(backend, write, read):
    text = ('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nx q[0];\n'
            "if (true) { bit t; t = measure q[0]; }\nc[1] = measure q[0];\n" + read)
    result = backend.run(write("block_bit.qasm", text), shots=50).result()
    assert result.get_counts() == {"10": 50}
