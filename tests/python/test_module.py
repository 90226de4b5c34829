import pickle
import subprocess
import sys

import pytest

import ZentrixLib as zl


def test_version():
    assert zl.__version__ == "0.12.2"
    assert isinstance(zl.__version__, str)


def test_job_status_values_and_export():
    expected = ["INITIALIZING", "QUEUED", "VALIDATING", "RUNNING", "CANCELLED", "DONE", "ERROR"]
    assert list(zl.JobStatus.__members__) == expected
    for number, name in enumerate(expected):
        member = getattr(zl.JobStatus, name)
        assert getattr(zl, name) is member
        assert int(member) == number and member.value == number and member.name == name
        assert zl.JobStatus(number) == member
        assert hash(member) == hash(number)
        assert pickle.loads(pickle.dumps(member)) == member


def test_job_status_equality_without_ordering():
    assert zl.JobStatus.DONE == 5
    assert zl.JobStatus.DONE != 4
    assert zl.JobStatus.DONE != zl.JobStatus.ERROR
    assert not (zl.JobStatus.DONE == "DONE")
    assert [10, 11, 12, 13][zl.JobStatus.RUNNING] == 13
    with pytest.raises(TypeError):
        zl.JobStatus.DONE < zl.JobStatus.ERROR
    with pytest.raises(TypeError):
        zl.JobStatus.DONE + 1


def test_reimport_reuses_module():
    code = (
        "import sys, ZentrixLib as a; cls = a.JobStatus; del sys.modules['ZentrixLib'];"
        "import ZentrixLib as b; assert a is b and b.JobStatus is cls; print('ok')"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "ok"
