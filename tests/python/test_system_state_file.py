"""Saving a finished run to a system-state file and restoring it into a new
circuit, checked against Qiskit and against the file layout read here field by
field."""
import datetime
import gc
import json
import os
import re
import struct
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Statevector

import ZentrixLib as zx

TAG = b"ZNTXSTATEFILEMARKER01"


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


@pytest.fixture(autouse=True)
def double_precision():
    # Saved files are double precision, and a file restores only into a process of its own
    # precision, whatever an earlier test left.
    zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")


# (method, arguments) applied to our circuit and to Qiskit's.
BODY = [("h", (0,)), ("cx", (0, 1)), ("ry", (0.7, 2)), ("cx", (2, 3)), ("rz", (-1.1, 3)), ("cx", (1, 2)),
        ("sx", (0,)), ("cz", (3, 0))]


def registered_circuit(name="saved", with_ancilla=True, body=BODY):
    """Registers qa(2), qb(1), anc(1) (or qc(1)), ca(2), cb(2), and the body."""
    fourth = zx.AncillaRegister(1, "anc") if with_ancilla else zx.QuantumRegister(1, "qc")
    ours = zx.QuantumCircuit(zx.QuantumRegister(2, "qa"), zx.QuantumRegister(1, "qb"), fourth,
                             zx.ClassicalRegister(2, "ca"), zx.ClassicalRegister(2, "cb"), name=name)
    theirs = QiskitCircuit(4)
    for method, args in body:
        getattr(ours, method)(*args)
        getattr(theirs, method)(*args)
    return ours, theirs


def register_totals():
    """The process-wide running totals, as the start index a new register gets. Circuits of
    earlier tests that only the cycle collector frees give their shares back first, so that
    a collection between two readings does not move them."""
    gc.collect()
    return (zx.QuantumRegister(1, "probe")[0], zx.AncillaRegister(1, "probe")[0],
            zx.ClassicalRegister(1, "probe")[0])


def restore(path, **keywords):
    return zx.QuantumCircuit(simulation_state_file=str(path), **keywords)


def assert_same_state(values, reference, atol=1e-10):
    np.testing.assert_allclose(np.array(values), reference, atol=atol)


@pytest.fixture(scope="module")
def saved(backend, tmp_path_factory):
    """A finished run saved to a file, with its result and the Qiskit reference."""
    ours, theirs = registered_circuit()
    result = backend.run(ours, shots=1, precision="double", global_phase=0.4).result()
    theirs.global_phase = 0.4
    path = tmp_path_factory.mktemp("state") / "saved.zstate"
    result.SaveSystemStateToDiskFile(str(path))
    return {"path": path, "bytes": path.read_bytes(), "result": result, "circuit": ours,
            "reference": Statevector(theirs).data}


def parse_head(data):
    """The head field by field, as the file layout describes it; returns the
    fields and the offset where the engine's section starts."""
    at = 0

    def take(fmt):
        nonlocal at
        values = struct.unpack_from("<" + fmt, data, at)
        at += struct.calcsize("<" + fmt)
        return values[0]

    def string():
        nonlocal at
        length = take("Q")
        text = data[at:at + length]
        assert data[at + length] == 0
        at += length + 1
        return text.decode()

    def registers():
        return [(take("i"), string()) for _ in range(take("Q"))]

    head = {"tag": string(), "version": string(), "date": string(), "time": string(), "head_size": take("Q"),
            "name": string(), "global_phase": take("d"), "qubits": take("q"), "clbits": take("q"),
            "quantum": registers(), "ancilla": registers(), "classical": registers()}
    head["final_layout"] = [take("q") for _ in range(take("Q"))]
    head["precision"] = take("Q")
    head["end"] = take("Q")
    return head, at


def test_head_is_written_field_by_field(saved):
    data = saved["bytes"]
    head, section = parse_head(data)
    assert head["tag"] == TAG.decode() and head["version"] == "00.02.000"
    assert head["name"] == "saved" and head["global_phase"] == 0.4
    assert (head["qubits"], head["clbits"]) == (4, 4)
    assert head["quantum"] == [(2, "qa"), (1, "qb")]
    assert head["ancilla"] == [(1, "anc")]
    assert head["classical"] == [(2, "ca"), (2, "cb")]
    assert head["final_layout"] == []
    assert (head["precision"], head["end"]) == (1, 4)
    # The head size is where the engine's section, opened by the same tag, begins.
    assert head["head_size"] == section == data.find(struct.pack("<Q", 21) + TAG, 1)
    assert re.fullmatch(r"(0[1-9]|1[0-2])/(0[1-9]|[12]\d|3[01])/\d{4}", head["date"])
    assert re.fullmatch(r"([01]\d|2[0-3]):[0-5]\d", head["time"])
    written = datetime.datetime.strptime(head["date"] + " " + head["time"], "%m/%d/%Y %H:%M")
    assert abs((datetime.datetime.now() - written).total_seconds()) < 600
    # The same offset from the lengths alone.
    names = [name for _, name in head["quantum"] + head["ancilla"] + head["classical"]]
    expected = (30 + 18 + (10 + 9) + (5 + 9) + 8 + (len("saved") + 9) + 32 +
                sum(4 + len(name) + 9 for name in names) + 8 + 8 + 8 * 0 + 24)
    assert head["head_size"] == expected


def test_circuit_without_ancillas_writes_no_ancilla_entries(backend, tmp_path):
    ours, _ = registered_circuit(name="", with_ancilla=False)
    path = tmp_path / "plain.zstate"
    backend.run(ours, shots=1, precision="double").result().SaveSystemStateToDiskFile(str(path))
    head, section = parse_head(path.read_bytes())
    assert head["ancilla"] == [] and head["final_layout"] == []
    assert head["quantum"] == [(2, "qa"), (1, "qb"), (1, "qc")]
    assert head["name"] == ours.name and head["head_size"] == section


def test_restored_circuit_has_the_saved_registers_name_and_phase(saved):
    totals = register_totals()
    restored = restore(saved["path"])
    original = saved["circuit"]
    assert restored.name == "saved" and restored.global_phase == 0.4
    assert (restored.num_qubits, restored.num_ancillas, restored.num_clbits) == (3, 1, 4)
    assert restored.qubits == [0, 1, 2] and restored.ancillas == [3] and restored.clbits == [0, 1, 2, 3]
    assert (restored.qubits, restored.ancillas, restored.clbits) == (original.qubits, original.ancillas,
                                                                    original.clbits)
    assert restored.size() == 0
    # Only the restored circuit's own registers hold shares of the totals.
    assert register_totals() == (totals[0] + 3, totals[1] + 1, totals[2] + 4)
    del restored
    assert register_totals() == totals


def test_name_given_on_restore_wins_and_phase_argument_is_ignored(saved):
    restored = restore(saved["path"], name="renamed", global_phase=2.5)
    assert restored.name == "renamed" and restored.global_phase == 0.4
    assert restore(saved["path"], name="").name == "saved"


def test_restored_circuit_gives_the_saved_state(backend, saved):
    reference = saved["reference"]
    before = saved["result"]
    assert_same_state(before.get_statevector(), reference)
    restored = restore(saved["path"])
    for mode in ["sync", "async"]:
        job = backend.run(restored, shots=1, mode=mode, precision="double")
        if mode == "async":
            job.wait_for_final_state(wait=0.01)
        after = job.result()
        assert after.success
        assert_same_state(after.get_statevector(), reference)
        np.testing.assert_allclose(after.get_probabilities(), np.abs(reference) ** 2, atol=1e-10)
        # No measurement: both runs leave the bits 0000 and read the same amplitude.
        assert after.get_memory() == before.get_memory() == ["0000"]
        assert_same_state(after.get_amplitude(0, 0), before.get_amplitude(0, 0))
        assert_same_state(after.get_amplitude(0, 0), [reference[0]])


def test_a_measured_single_shot_state_is_restored(backend, tmp_path):
    ours, _ = registered_circuit()
    ours.measure([0, 1, 2, 3], [0, 1, 2, 3])
    before = backend.run(ours, shots=1, precision="double").result()
    path = tmp_path / "measured.zstate"
    before.SaveSystemStateToDiskFile(str(path))
    collapsed = np.array(before.get_statevector())
    outcome = int(before.get_memory()[0], 2)
    assert abs(abs(collapsed[outcome]) - 1) < 1e-10
    after = backend.run(restore(path), shots=1, precision="double").result()
    assert_same_state(after.get_statevector(), collapsed)


# A restored circuit whose first step measures or resets: each shot must draw its own outcome
# from the restored state. (step, its arguments) applied in order, and the exact distribution of
# the bits c1 c0 for a restored Bell pair (|00> + |11>)/sqrt(2).
RESTORED_FIRST_STEPS = {
    "measured first": ([("measure", ([0, 1], [0, 1]))], {"00": 0.5, "11": 0.5}),
    # q1 follows q0's outcome; cx undoes it, so c1 reads 0 and c0 is even.
    "measured first, gates after": ([("measure", (0, 0)), ("cx", (0, 1)), ("measure", (1, 1))],
                                    {"00": 0.5, "01": 0.5}),
    # Resetting q0 leaves q1 in an even mixture.
    "reset first": ([("reset", (0,)), ("measure", ([0, 1], [0, 1]))], {"00": 0.5, "10": 0.5}),
}


@pytest.mark.parametrize("mode", ["sync", "async"])
@pytest.mark.parametrize("steps, exact", RESTORED_FIRST_STEPS.values(), ids=RESTORED_FIRST_STEPS.keys())
def test_each_shot_of_a_restored_state_draws_its_own_first_outcome(backend, tmp_path, steps, exact, mode):
    bell = zx.QuantumCircuit(2, 2)
    bell.h(0)
    bell.cx(0, 1)
    path = tmp_path / "bell.zstate"
    backend.run(bell, shots=1, precision="double").result().SaveSystemStateToDiskFile(str(path))
    restored = restore(path)
    for method, args in steps:
        getattr(restored, method)(*args)
    shots = 400
    job = backend.run(restored, shots=shots, mode=mode, precision="double")
    if mode == "async":
        job.wait_for_final_state(wait=0.01)
    counts = job.result().get_counts()
    assert set(counts) <= set(exact), counts
    # Five standard deviations of a binomial count either way.
    for outcome, p in exact.items():
        spread = 5 * (shots * p * (1 - p)) ** 0.5
        assert abs(counts.get(outcome, 0) - shots * p) <= spread, counts


def test_saving_creates_folders_and_replaces_the_file(saved, tmp_path):
    path = tmp_path / "a" / "b" / "c" / "state.zstate"
    saved["result"].SaveSystemStateToDiskFile(str(path))
    first = path.read_bytes()
    path.write_bytes(b"x" * 100000)
    saved["result"].SaveSystemStateToDiskFile(str(path))
    again = path.read_bytes()
    assert len(again) == len(first)
    assert parse_head(again)[0]["quantum"] == [(2, "qa"), (1, "qb")]


def field_offsets(data):
    """Offsets of the head fields the error cases change."""
    head, section = parse_head(data)
    version = 8 + 21 + 1 + 8
    qubits = data.find(struct.pack("<d", head["global_phase"])) + 8
    first_classical = data.find(struct.pack("<iQ", 2, 2) + b"ca\0")
    return {"version": version, "qubits": qubits, "clbits": qubits + 8, "first_size": qubits + 24,
            "first_classical_size": first_classical, "precision": section - 16, "end": section - 8,
            "section": section}


def changed(data, offset, new):
    return data[:offset] + new + data[offset + len(new):]


def test_refused_files_raise_the_documented_texts_and_leave_nothing(saved, tmp_path):
    data = saved["bytes"]
    at = field_offsets(data)
    cases = {
        "tag": (changed(data, 8, b"Y"), "Invalid file provided. Key string does not match."),
        "tag length": (changed(data, 0, struct.pack("<Q", 20)), "Invalid file provided. Key string does not match."),
        "version": (changed(data, at["version"], b"00.03.000"), "Invalid file provided. File version is not supported."),
        "qubits": (changed(data, at["qubits"], struct.pack("<q", 5)),
                   "Invalid number of qubits or classical bits described"),
        "clbits": (changed(data, at["clbits"], struct.pack("<q", 3)),
                   "Invalid number of qubits or classical bits described"),
        "register size": (changed(data, at["first_size"], struct.pack("<i", 3)),
                          "Invalid number of qubits or classical bits described"),
        # Counts that agree with each other but ask for far more than the file holds.
        "a million qubits": (changed(changed(data, at["qubits"], struct.pack("<q", 10 ** 6 + 2)),
                                     at["first_size"], struct.pack("<i", 10 ** 6)),
                             "Error reading from file"),
        "2^30 classical bits": (changed(changed(data, at["clbits"], struct.pack("<q", 2 ** 30 + 2)),
                                        at["first_classical_size"], struct.pack("<i", 2 ** 30)),
                                "Invalid number of qubits or classical bits described"),
        "negative size": (changed(data, at["first_size"], struct.pack("<i", -1)),
                          "Invalid file provided. Inconsistent engine state."),
        "end of head": (changed(data, at["end"], struct.pack("<Q", 5)), "Invalid file provided."),
        "truncated": (data[:at["section"] + 40], "Error reading from file"),
        "empty": (b"", "Error reading from file"),
        "huge register count": (changed(data, at["first_size"] - 8, struct.pack("<Q", 2 ** 62)),
                                "Error reading from file"),
    }
    totals = register_totals()
    for label, (content, text) in cases.items():
        path = tmp_path / (label.replace(" ", "_") + ".zstate")
        path.write_bytes(content)
        with pytest.raises(RuntimeError) as failure:
            restore(path)
        assert str(failure.value) == text, label
    missing = tmp_path / "missing.zstate"
    with pytest.raises(RuntimeError, match="^Unable to open the file: " + re.escape(str(missing)) + "$"):
        restore(missing)
    assert register_totals() == totals


def fnv1a64(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) % 2 ** 64
    return value


def test_a_checksum_closes_the_file_and_refuses_changes_old_files_still_load(backend, saved, tmp_path):
    data = saved["bytes"]
    mark, checksum = struct.unpack("<QQ", data[-16:])
    assert mark == int.from_bytes(b"CHECKSUM", "little") and checksum == fnv1a64(data[:-16])
    section = field_offsets(data)["section"]
    middle = (section + len(data) - 16) // 2
    cases = {
        "checksum": (data[:-8] + struct.pack("<Q", checksum ^ 1), "Invalid file provided. Inconsistent engine state."),
        "a byte of the state": (changed(data, middle, bytes([data[middle] ^ 0x80])), None),
        "a byte after the end": (data + b"\0", "Invalid file provided."),
        "bytes after an old file": (data[:-16] + b"later", "Invalid file provided."),
    }
    for label, (content, text) in cases.items():
        path = tmp_path / (label.replace(" ", "_") + ".zstate")
        path.write_bytes(content)
        with pytest.raises(RuntimeError) as failure:
            restore(path)
        assert text is None or str(failure.value) == text, label
    # A file of a writer before the checksum ends with the engine's section.
    old = tmp_path / "old.zstate"
    old.write_bytes(data[:-16])
    after = backend.run(restore(old), shots=1, precision="double").result()
    assert_same_state(after.get_statevector(), saved["reference"])


def test_path_given_by_position_is_taken_as_a_register():
    with pytest.raises(ValueError, match="^Invalid argument passed to constructor.$"):
        zx.QuantumCircuit("state.zstate")


def test_saving_needs_a_finished_run_with_an_engine(backend, tmp_path):
    with pytest.raises(RuntimeError, match="^Core is not available. Unable to find system state.$"):
        zx.Result().SaveSystemStateToDiskFile(str(tmp_path / "x.zstate"))
    # A job queued behind a slow one has no engine yet.
    slow = zx.QuantumCircuit(1, 1)
    slow.delay(300, 0, unit="ms")
    quick, _ = registered_circuit()
    first = backend.run(slow, mode="async", precision="double")
    second = backend.run(quick, mode="async", precision="double")
    with pytest.raises(RuntimeError, match="^Core is not available. Unable to find system state.$"):
        second.result().SaveSystemStateToDiskFile(str(tmp_path / "queued.zstate"))
    first.wait_for_final_state(wait=0.01)
    second.wait_for_final_state(wait=0.01)
    second.result().SaveSystemStateToDiskFile(str(tmp_path / "queued.zstate"))
    assert not (tmp_path / "x.zstate").exists()


def test_concurrent_runs_of_one_restored_circuit_and_readers(saved):
    provider = zx.ZentrixProvider()
    backends = [provider.get_backend("cedar_zentrix") for _ in range(2)]
    restored = restore(saved["path"])
    reference = saved["reference"]
    earlier = backends[0].run(restored, shots=1, precision="double").result()
    jobs = [b.run(restored, mode="async", shots=50, precision="double") for _ in range(4) for b in backends]
    while not all(job.status() in (zx.JobStatus.DONE, zx.JobStatus.ERROR) for job in jobs):
        assert_same_state(earlier.get_statevector(), reference)
        np.testing.assert_allclose(earlier.get_probabilities(), np.abs(reference) ** 2, atol=1e-10)
    for job in jobs:
        result = job.result()
        assert job.status() == zx.JobStatus.DONE and result.success
        assert result.get_counts() == {"0000": 50}
        assert_same_state(result.get_statevector(), reference)


PRECISION_SCRIPT = textwrap.dedent("""
    import json, struct, sys
    import ZentrixLib as zx

    folder = sys.argv[1]
    provider = zx.ZentrixProvider()
    backend = provider.get_backend("cedar_zentrix")
    outcome = {}

    def body():
        qc = zx.QuantumCircuit(3, 3)
        qc.h(0); qc.cx(0, 1); qc.ry(0.3, 2); qc.cx(1, 2)
        return qc

    def attempt(key, path):
        try:
            restored = zx.QuantumCircuit(simulation_state_file=path)
            state = backend.run(restored, shots=1).result().get_statevector()
            outcome[key] = [[v.real, v.imag] for v in state]
        except RuntimeError as error:
            outcome[key] = str(error)

    # Run in double, switch to single, save, switch back, restore.
    double_circuit = body()
    double_result = backend.run(double_circuit, precision="double").result()
    outcome["double"] = [[v.real, v.imag] for v in double_result.get_statevector()]
    provider.get_backend("cedar_zentrix", precision="single")
    double_result.SaveSystemStateToDiskFile(folder + "/double.zstate")
    attempt("double file while single", folder + "/double.zstate")

    # A format-1 head: the same file without the precision and end fields.
    data = open(folder + "/double.zstate", "rb").read()
    section = data.find(struct.pack("<Q", 21) + b"ZNTXSTATEFILEMARKER01", 1)
    version = 8 + 21 + 1 + 8
    # (an old writer wrote no checksum section: the file's last 16 bytes)
    old = data[:version] + b"00.01.000" + data[version + 9:section - 16] + data[section:-16]
    open(folder + "/version1.zstate", "wb").write(old)
    attempt("version 1 while single", folder + "/version1.zstate")

    provider.get_backend("cedar_zentrix", precision="double")
    attempt("double file while double", folder + "/double.zstate")
    attempt("version 1 while double", folder + "/version1.zstate")

    single_circuit = body()
    single_result = backend.run(single_circuit, precision="single").result()
    outcome["single"] = [[v.real, v.imag] for v in single_result.get_statevector()]
    single_result.SaveSystemStateToDiskFile(folder + "/single.zstate")
    provider.get_backend("cedar_zentrix", precision="double")
    attempt("single file while double", folder + "/single.zstate")
    provider.get_backend("cedar_zentrix", precision="single")
    attempt("single file while single", folder + "/single.zstate")
    print(json.dumps(outcome))
""")


def test_precision_of_the_file_is_that_of_the_run(tmp_path):
    # The precision switches are process-wide: a process of its own.
    done = subprocess.run([sys.executable, "-c", PRECISION_SCRIPT, str(tmp_path)], capture_output=True, text=True,
                          env=dict(os.environ), timeout=120)
    assert done.returncode == 0, done.stderr
    outcome = json.loads(done.stdout.strip().splitlines()[-1])
    mismatch = ("Invalid file provided. Precision Mismatch. Backend is set to {} precision, whereas the provided file "
                "is {} precision. Set the precision in the 'ZentrixProvider.get_backend' API")
    assert outcome["double file while single"] == mismatch.format("single", "double")
    assert outcome["single file while double"] == mismatch.format("double", "single")
    assert outcome["version 1 while single"] == ("You are restoring from a system state generated in double "
                                                 "precision. Set the backend for double precision.")
    reference = QiskitCircuit(3)
    reference.h(0)
    reference.cx(0, 1)
    reference.ry(0.3, 2)
    reference.cx(1, 2)
    expected = Statevector(reference).data
    for key, atol in [("double", 1e-10), ("double file while double", 1e-10), ("version 1 while double", 1e-10),
                      ("single", 1e-6), ("single file while single", 1e-6)]:
        state = np.array([complex(re_, im) for re_, im in outcome[key]])
        np.testing.assert_allclose(state, expected, atol=atol, err_msg=key)


APPENDED_RUNS_SCRIPT = textwrap.dedent("""
    import json, sys
    import numpy as np
    from qiskit import QuantumCircuit as QiskitCircuit
    from qiskit.quantum_info import Statevector
    import ZentrixLib as zx

    folder, precision = sys.argv[1], sys.argv[2]
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision=precision)
    saved = zx.QuantumCircuit(3, 3)
    reference = QiskitCircuit(3)
    for circuit in (saved, reference):
        circuit.h(0); circuit.ry(0.6, 2); circuit.cx(0, 1)
    backend.run(saved, shots=1, quiet=True).result().SaveSystemStateToDiskFile(folder + "/saved.zstate")

    # Gates appended before each run, applied to our circuit and to the reference.
    stages = {"one run": [[("x", (0,)), ("x", (1,))]],
              "two runs": [[], [("x", (0,)), ("x", (1,))]],
              "three runs": [[("x", (0,))], [("x", (1,))], [("rz", (0.4, 2)), ("cx", (2, 0))]]}
    outcome = {}
    for label, appended in stages.items():
        restored = zx.QuantumCircuit(simulation_state_file=folder + "/saved.zstate")
        theirs = reference.copy()
        distances = []
        for gates in appended:
            for name, args in gates:
                getattr(restored, name)(*args)
                getattr(theirs, name)(*args)
            state = np.array(backend.run(restored, shots=1, quiet=True).result().get_statevector())
            distances.append(float(np.abs(state - Statevector(theirs).data).max()))
        # A measured run afterwards: every shot starts from the saved state and the appended gates.
        restored.measure([0, 1, 2], [0, 1, 2])
        counts = backend.run(restored, shots=200, quiet=True).result().get_counts()
        support = [format(i, "03b") for i, p in enumerate(Statevector(theirs).probabilities()) if p > 1e-9]
        outcome[label] = {"distances": distances, "outside": [k for k in counts if k not in support]}
    print(json.dumps(outcome))
""")


@pytest.mark.parametrize("precision, bound", [("double", 1e-12), ("single", 1e-6)])
def test_restored_circuit_applies_gates_appended_between_runs(tmp_path, precision, bound):
    done = subprocess.run([sys.executable, "-c", APPENDED_RUNS_SCRIPT, str(tmp_path), precision],
                          capture_output=True, text=True, env=dict(os.environ), timeout=120)
    assert done.returncode == 0, done.stderr
    outcome = json.loads(done.stdout.strip().splitlines()[-1])
    assert set(outcome) == {"one run", "two runs", "three runs"}
    for label, values in outcome.items():
        assert all(distance < bound for distance in values["distances"]), (label, values)
        assert values["outside"] == [], label


@pytest.mark.parametrize("kept", range(1, 16))
def test_a_checksum_section_cut_short_is_refused(saved, tmp_path, kept):
    # Every cut leaves a tail that is no checksum section and no old file's end.
    data = saved["bytes"]
    path = tmp_path / "cut.zstate"
    path.write_bytes(data[:len(data) - 16 + kept])
    with pytest.raises(RuntimeError, match="^Invalid file provided.$"):
        restore(path)
