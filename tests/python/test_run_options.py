"""The run options of BackendV2.run: what each place and keyword accepts and the texts of refusals."""
import os

import pytest

import ZentrixLib as zx


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend()


@pytest.fixture
def circuit():
    qc = zx.QuantumCircuit(1, 1)
    qc.x(0)
    qc.measure(0, 0)
    return qc


def msg(name, tail):
    return f'Invalid input for "{name}". {tail}'


BOOL_PLACE = 'Try either "True" or "False".'
BOOL_KEYWORD = "Try either True or False."
HW = os.cpu_count()
THREADS_BOUND = min(max(HW - 2, 1), 10)

POSITIONAL_REFUSALS = [
    (("3",), msg("shots", "Try with an integer > 1.")),
    ((-1,), msg("shots", "Try with an integer > 1.")),
    ((1, 0), 'Invalid input for "sync_mode" of operation. Try with "True" or "False" value.'),
    ((1, True, 12), msg("Performance", "Try with an integer value between 0 and 11.")),
    ((1, True, -1), msg("Performance", "Try with an integer value between 0 and 11.")),
    ((1, True, "AUTOMATIC"), msg("Performance", "Try with an integer value between 0 and 11.")),
    ((1, True, 3, 1), msg("quiet", BOOL_PLACE)),
    ((1, True, 3, True, None), msg("defaults", BOOL_PLACE)),
    ((1, True, 3, True, True, 0), msg("generate_amplitude", BOOL_PLACE)),
    ((1, True, 3, True, True, False, 5), msg("file", "Try with a filename.")),
    ((1, True, 3, True, True, False, "", 1), msg("transfer_to_cpu", BOOL_PLACE)),
    ((1, True, 3, True, True, False, "", True, 2.5), msg("threshold", "Try a value greater than 2.")),
    ((1, True, 3, True, True, False, "", True, 64, "x"), msg("max_threads", "Try a value greater than 1.")),
    ((1, True, 3, True, True, False, "", True, 64, 10, 1), msg("is_double_precision", BOOL_PLACE)),
]


@pytest.mark.parametrize("args, text", POSITIONAL_REFUSALS)
def test_positional_refusals(backend, circuit, args, text):
    with pytest.raises(RuntimeError) as error:
        backend.run(circuit, *args)
    assert str(error.value) == text


KEYWORD_REFUSALS = [
    ({"shots": 2.0}, msg("shots", "Try with an integer > 1.")),
    ({"shots": -5}, msg("shots", "Try with an integer > 1.")),
    ({"mode": "later"}, msg("mode", 'Try either "async" or "sync".')),
    ({"mode": 1}, msg("mode", 'Try either "async" or "sync".')),
    ({"performance": 7}, msg("performance", 'Try one of - "HighestEfficiency", "BalancedAccuracy", '
                                            '"HighestAccuracy", or , "Automatic".')),
    ({"performance": "fastest"}, msg("performance", 'Try one of - "HighestEfficiency", "BalancedAccuracy", '
                                                    '"HighestAccuracy", or , "Automatic".')),
    ({"quiet": "yes"}, msg("quiet", BOOL_KEYWORD)),
    ({"defaults": "no"}, msg("defaults", BOOL_KEYWORD)),
    ({"generate_amplitude": []}, msg("generate_amplitude", BOOL_KEYWORD)),
    ({"file": 3}, msg("file", "Try with a filename.")),
    ({"transfer_to_cpu": "x"}, msg("transfer_to_cpu", BOOL_KEYWORD)),
    ({"threshold": 1.5}, msg("threshold", "Try with an integer > 8.")),
    ({"max_threads": 1.5}, msg("max_threads", f"Try with an integer 1 or an integer less than {THREADS_BOUND}")),
    ({"precision": "quad"}, msg("precision", 'Try either "single" or "double".')),
    ({"global_phase": "pi"}, msg("global_phase", "Try with a floating point value.")),
    ({"final_layout": "01"}, msg("final_layout", "Try with an integer vector.")),
    ({"final_layout": [0, 0]}, msg("final_layout", "Try with an integer vector.")),
    ({"final_layout": [1, 2]}, msg("final_layout", "Try with an integer vector.")),
    ({"final_layout": [0, 1]}, msg("final_layout", "Try with an integer vector.")),  # more entries than qubits
    ({"guide": "01"}, msg("guide", "Try bitstrings of 0s and 1s.")),
    ({"guide": [1, 0]}, msg("guide", "Try bitstrings of 0s and 1s.")),
    ({"OpenQASM": "OPENQASM 3;"}, 'Invalid input for "OpenQASM".'),
]


@pytest.mark.parametrize("kwargs, text", KEYWORD_REFUSALS)
def test_keyword_refusals(backend, circuit, kwargs, text):
    with pytest.raises(RuntimeError) as error:
        backend.run(circuit, **kwargs)
    assert str(error.value) == text


@pytest.mark.parametrize("args, kwargs", [
    ((5, False), {}),
    ((5,), {"mode": "AsYnC"}),
    ((5, True), {"mode": "async"}),  # the keyword overrides the place
])
def test_asynchronous_forms_queue_the_job(backend, circuit, args, kwargs):
    job = backend.run(circuit, *args, **kwargs)
    assert job.status() in (zx.JobStatus.QUEUED, zx.JobStatus.RUNNING, zx.JobStatus.DONE)
    job.wait_for_final_state(wait=0.01)
    assert job.result().get_counts() == {"1": 5}


@pytest.mark.parametrize("kwargs", [
    {"quiet": 0}, {"quiet": None}, {"performance": "fixed_256"}, {"performance": "Custom", "threshold": 300},
    {"precision": "Double"}, {"precision": "SINGLE"}, {"max_threads": 1}, {"max_threads": 100},
    {"global_phase": 1}, {"OpenQASM": None}, {"inputs": None}, {"inputs": {}},
    {"final_layout": [0]}, {"unknown_keyword": object()},
])
def test_accepted_keywords_run(backend, circuit, kwargs):
    job = backend.run(circuit, shots=4, **kwargs)
    assert job.done() and job.result().get_counts() == {"1": 4}


def test_guide_is_accepted_and_a_later_run_without_it_is_unguided(backend, circuit):
    assert backend.run(circuit, shots=4, guide=["0", "1"]).done()
    assert backend.run(circuit, shots=4).result().get_counts() == {"1": 4}


def test_positional_places_beyond_the_eleventh_are_ignored(backend, circuit):
    args = (2, True, 11, True, True, False, "", True, 64, 10, False, "ignored", object())
    assert backend.run(circuit, *args).result().get_counts() == {"1": 2}


def test_zero_shots_run_no_shot(backend, circuit):
    result = backend.run(circuit, shots=0).result()
    assert result.get_counts() == {} and result.get_memory() == []


def test_missing_circuit_is_refused(backend):
    with pytest.raises(RuntimeError, match="Invalid object passed for QuantumCircuit."):
        backend.run(None)


def test_run_option_final_layout_permutes_the_measured_bits(backend):
    qc = zx.QuantumCircuit(2, 2)
    qc.x(0)
    qc.measure([0, 1], [0, 1])
    assert backend.run(qc, shots=2).result().get_counts() == {"01": 2}
    swapped = backend.run(qc, shots=2, final_layout=[1, 0]).result().get_counts()
    assert swapped == {"10": 2}


def test_unopenable_data_file_is_reported_unless_quiet(backend, circuit, tmp_path, capfd):
    blocker = tmp_path / "plain"
    blocker.write_text("")
    target = str(blocker / "shots.txt")  # a regular file where a directory should be
    capfd.readouterr()
    assert backend.run(circuit, shots=2, file=target, quiet=False).result().get_counts() == {"1": 2}
    assert "Error opening file.\n" in capfd.readouterr().out
    assert backend.run(circuit, shots=2, file=target).result().get_counts() == {"1": 2}
    assert "Error opening file." not in capfd.readouterr().out
