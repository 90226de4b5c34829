"""The module's decompositions run on oneMKL wherever pip installed it.

Without oneMKL the build falls back to the system's LAPACK without failing, and capped runs
take about twice as long; this catches a build that missed it.
"""
import importlib.metadata
import shutil
import subprocess

import pytest

import ZentrixLib as zl


def mkl_installed():
    try:
        importlib.metadata.distribution("mkl")
    except importlib.metadata.PackageNotFoundError:
        return False
    return True


@pytest.mark.skipif(shutil.which("readelf") is None, reason="needs readelf from binutils")
@pytest.mark.skipif(not mkl_installed(), reason="oneMKL (the mkl package) is not installed here")
def test_module_is_linked_against_onemkl_on_the_engines_openmp():
    dynamic = subprocess.run(["readelf", "-d", zl.__file__], capture_output=True, text=True, check=True).stdout
    needed = {line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line}
    # The GNU OpenMP layer shares the engine's own runtime, which sets every call's team;
    # the Intel and TBB layers would bring runtimes of their own beside it.
    assert {"libmkl_core.so.3", "libmkl_gnu_thread.so.3", "libgomp.so.1"} <= needed
    assert not any(name.startswith(("libmkl_sequential", "libmkl_intel_thread", "libmkl_tbb_thread"))
                   for name in needed)
