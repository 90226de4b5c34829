"""Result made from Python: its fields, forms and the checks of a result
without engine or circuit."""
import re

import pytest

import ZentrixLib as zx


def test_new_result_is_empty_and_functional():
    result = zx.Result()
    assert len(result) == 1
    assert result.status == "Functional"
    assert result.success is False
    assert result.results == []
    assert (result.backend_name, result.backend_version, result.qobj_id, result.job_id, result.header) == (
        "", "", "", "", "")
    assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}", result.date)
    assert result.get_counts() == {}
    assert result.get_memory() == []
    assert result.to_dict() == {
        "backend_name": "", "backend_version": "", "date": result.date, "header": "", "qobj_id": "",
        "job_id": "", "status": "Functional", "success": "False", "results": []}
    expected = ("Result(backend_name = ,backend_version = ,Job ID = ,'results':[],'device': 'CPU',"
                "start_time = ,end_time = ,date = " + result.date + ",status = Functional,header = ,"
                "'noise': 'ideal', 'parallel_shots' : 1, 'parallel_state_update' : 1)")
    assert str(result) == expected
    assert repr(result) == expected


NOT_COMPLETED = "Job not completed yet. Try again later."


@pytest.mark.parametrize("call, text", [
    (lambda r: r.data(0), NOT_COMPLETED),
    (lambda r: r.get_peakmemorysize(), NOT_COMPLETED),
    (lambda r: r.get_statevector(), "Statevector is is no longer accessible for the given job."),
    (lambda r: r.get_probabilities(qubits_list=[0]), "Required data is no longer accessible for the given job."),
    (lambda r: r.get_densitymatrix(), "Density Matrix is no longer accessible for the given job."),
    (lambda r: r.get_amplitude(0, 0), "Amplitude vector is no longer accessible for the given job."),
    (lambda r: r.get_classicalregister(), "Amplitude vector is no longer accessible for the given job."),
    (lambda r: r.get_pauliexpectationvalue("Z", [0], 0, 0),
     "Core engine released. Pauli Exepctation Value can no longer be calculaed for the given job."),
    (lambda r: r.get_fidelity(), "Required data is no longer accessible for the given job."),
    (lambda r: r.from_dict({}), "Function 'from_dict' is not implemented."),
    (lambda r: r.SaveSystemStateToDiskFile("state.bin"), "Core is not available. Unable to find system state."),
])
def test_checks_of_a_result_without_engine(call, text):
    with pytest.raises(RuntimeError) as failure:
        call(zx.Result())
    assert str(failure.value) == text


def test_unnamed_and_ignored_arguments_are_still_converted():
    result = zx.Result()
    with pytest.raises(TypeError):
        result.get_statevector(experiment="0")
    with pytest.raises(TypeError):
        result.get_probabilities(qubits_list=[-1])
    with pytest.raises(TypeError):
        result.data(2 ** 31)


@pytest.mark.parametrize("name, shown", [
    ("get_memory", "list[str]"), ("get_statevector", "list[complex]"), ("get_probabilities", "list[float]"),
    ("get_densitymatrix", "list[list[complex]]"), ("get_amplitude", "list[complex]"),
])
def test_readout_signatures_show_the_lists_they_return(name, shown):
    signature = getattr(zx.Result, name).__doc__.strip().splitlines()[0]
    assert signature.endswith(f"-> {shown}"), signature
