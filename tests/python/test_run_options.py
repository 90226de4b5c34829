"""The run options of BackendV2.run: what each place and keyword accepts and the texts of refusals."""
import os
import warnings

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.quantum_info import Statevector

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


def test_guide_is_accepted_and_a_later_run_without_it_is_unguided(backend):
    # An even superposition, so both the guide and its absence show; a guide to an
    # outcome of no weight would fail the run.
    even = zx.QuantumCircuit(1, 1)
    even.h(0)
    even.measure(0, 0)
    assert backend.run(even, shots=4, guide=["0"] * 4).result().get_counts() == {"0": 4}
    assert set(backend.run(even, shots=200).result().get_counts()) == {"0", "1"}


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


KNOWN_KEYWORDS = ("shots", "mode", "performance", "quiet", "defaults", "generate_amplitude", "file",
                  "transfer_to_cpu", "threshold", "max_threads", "precision", "global_phase", "final_layout",
                  "guide", "OpenQASM", "inputs")


@pytest.mark.parametrize("kwargs, unknown, shots", [
    ({"shot": 1000}, ["shot"], 1),
    ({"seed_simulator": 1, "shots": 3}, ["seed_simulator"], 3),
    ({"noise_model": None, "Shots": 2, "quiet": True}, ["noise_model", "Shots"], 1),
])
def test_unknown_keywords_warn_once_each_and_the_run_goes_on(backend, circuit, kwargs, unknown, shots):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        counts = backend.run(circuit, **kwargs).result().get_counts()
    assert counts == {"1": shots}
    texts = [str(w.message) for w in caught if issubclass(w.category, UserWarning)]
    assert len(texts) == len(unknown), texts
    for name, text in zip(unknown, texts):
        assert f'"{name}"' in text
        assert all(known in text for known in KNOWN_KEYWORDS), text


def test_known_keywords_do_not_warn(backend, circuit):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        options = dict(shots=2, mode="sync", performance="Automatic", quiet=True, defaults=True,
                       generate_amplitude=False, transfer_to_cpu=True, threshold=64, max_threads=2,
                       global_phase=0.0, final_layout=[], OpenQASM=None, inputs=None)
        assert backend.run(circuit, **options).result().get_counts() == {"1": 2}


def test_a_warning_made_an_error_refuses_the_run_before_it_starts(backend, circuit):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match='"shot"'):
            backend.run(circuit, shot=5)


def phased_circuits(phase):
    ours, theirs = zx.QuantumCircuit(2, 0, global_phase=phase), QiskitCircuit(2, global_phase=phase)
    for circuit in (ours, theirs):
        circuit.h(0)
        circuit.cx(0, 1)
    return ours, theirs


@pytest.mark.parametrize("phase, keyword", [(0.7, None), (-2.5, None), (0.7, 0.2), (0.0, 1.1)])
def test_run_keeps_the_circuit_phase_unless_given_one(backend, phase, keyword):
    ours, theirs = phased_circuits(phase)
    options = {} if keyword is None else {"global_phase": keyword}
    state = np.asarray(backend.run(ours, **options).result().get_statevector())
    used = phase if keyword is None else keyword
    theirs.global_phase = used
    np.testing.assert_allclose(state, Statevector(theirs).data, atol=1e-6)
    # The phase option belongs to its run: the circuit keeps its own, and a second
    # run without the keyword uses it.
    assert ours.global_phase == phase
    again = np.asarray(backend.run(ours).result().get_statevector())
    theirs.global_phase = phase
    np.testing.assert_allclose(again, Statevector(theirs).data, atol=1e-6)
