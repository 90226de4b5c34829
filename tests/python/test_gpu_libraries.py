"""The GPU libraries are opened when a GPU backend is first requested, never at
import: importing the module and CPU runs work without them."""
import pathlib
import re
import subprocess
import sys
import textwrap

import pytest

import ZentrixLib as zl


def built_without_cuda():
    """A CPU-only build (no CUDA toolkit): its CMake cache sits beside the module."""
    cache = pathlib.Path(zl.__file__).parent / "CMakeCache.txt"
    return cache.exists() and "ZENTRIX_CUDA:BOOL=OFF" in cache.read_text()


def run_in_fresh_process(body):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(body)], capture_output=True, text=True,
                          timeout=300, check=True).stdout


def test_import_and_cpu_runs_open_no_gpu_library():
    output = run_in_fresh_process("""
        import ZentrixLib as zx
        qc = zx.QuantumCircuit(2, 2)
        qc.h(0)
        qc.cx(0, 1)
        qc.measure([0, 1], [0, 1])
        counts = zx.ZentrixProvider().get_backend("cedar_zentrix").run(qc, shots=200).result().get_counts()
        print(sorted(counts), sum(counts.values()))
        maps = open("/proc/self/maps").read()
        print([name for name in ("libcublas", "libcusolver", "libcuda.so") if name in maps])
    """)
    lines = output.strip().splitlines()
    assert lines[-2] == "['00', '11'] 200"
    assert lines[-1] == "[]"


def test_a_cpu_only_build_falls_back_naming_the_missing_toolkit():
    if not built_without_cuda():
        pytest.skip("built with the CUDA toolkit")
    output = run_in_fresh_process("""
        import ZentrixLib as zx
        print("backend:", zx.ZentrixProvider().get_backend("maple_zentrix").name)
    """)
    assert ("This build has no GPU support (built without the CUDA toolkit)\n"
            "Could not find a compatible GPU. Switching to CPU mode\nbackend: cedar_zentrix") in output


@pytest.mark.skipif(built_without_cuda(), reason="CPU-only build (no CUDA toolkit): there are no GPU libraries to open")
def test_a_gpu_backend_request_opens_them_or_names_what_is_missing():
    output = run_in_fresh_process("""
        import ZentrixLib as zx
        backend = zx.ZentrixProvider().get_backend("maple_zentrix")
        print("backend:", backend.name)
        maps = open("/proc/self/maps").read()
        print("opened:", all(name in maps for name in ("libcublas", "libcusolver")))
    """)
    if "opened: True" not in output:
        assert re.search(r"lib\w+\.so\.\d+ not found\nCould not find a compatible GPU", output), output
        assert "backend: cedar_zentrix" in output
