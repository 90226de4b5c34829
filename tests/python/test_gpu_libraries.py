"""The GPU libraries are opened when a GPU backend is first requested, never at
import: importing the module and CPU runs work without them."""
import ctypes
import pathlib
import re
import subprocess
import sys
import textwrap
import warnings

import pytest

import ZentrixLib as zx


def built_without_cuda():
    """A CPU-only build (no CUDA toolkit): its CMake cache sits beside the module."""
    cache = pathlib.Path(zx.__file__).parent / "CMakeCache.txt"
    return cache.exists() and "ZENTRIX_CUDA:BOOL=OFF" in cache.read_text()


def run_in_fresh_process(body):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(body)], capture_output=True, text=True,
                          timeout=300, check=True).stdout


# Asks for a GPU backend in a fresh process; prints what it got and the warnings.
MAPLE_REQUEST = """
        import warnings
        import ZentrixLib as zx
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            backend = zx.ZentrixProvider().get_backend("maple_zentrix")
        print("backend:", backend.name)
        print("warned:", [str(w.message) for w in caught if w.category is RuntimeWarning])
"""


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
    output = run_in_fresh_process(MAPLE_REQUEST)
    assert "Could not find a compatible GPU. Switching to CPU mode\nbackend: cedar_zentrix" in output
    assert "built without the CUDA toolkit" in output.split("warned:")[1]


@pytest.mark.skipif(built_without_cuda(), reason="CPU-only build (no CUDA toolkit): there are no GPU libraries to open")
def test_a_gpu_backend_request_opens_them_only_for_a_usable_device():
    output = run_in_fresh_process(MAPLE_REQUEST + """
        maps = open("/proc/self/maps").read()
        print("opened:", [name for name in ("libcublas", "libcusolver") if name in maps])
    """)
    if "backend: maple_zentrix" in output:
        assert "opened: ['libcublas', 'libcusolver']" in output
        assert "warned: []" in output
    elif re.search(r"lib\w+\.so\.\d+ not found\nCould not find a compatible GPU", output):
        assert "not found). Switching to CPU mode" in output  # a device, but a library is missing
    else:
        # No usable device: the libraries are not even opened.
        assert "Could not find a compatible GPU. Switching to CPU mode\n" in output
        assert "opened: []" in output
        assert "warned: ['Could not find a compatible GPU (" in output


def test_the_fallback_reason_reaches_python_as_one_runtime_warning(capsys):
    provider = zx.ZentrixProvider()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        backend = provider.get_backend("birch_zentrix")
    if backend.name == "birch_zentrix":
        pytest.skip("a usable GPU is present")
    assert [w.category for w in caught] == [RuntimeWarning]
    message = str(caught[0].message)
    assert message.startswith("Could not find a compatible GPU (") and message.endswith("). Switching to CPU mode")
    assert len(message) > len("Could not find a compatible GPU (). Switching to CPU mode")
    assert "Could not find a compatible GPU. Switching to CPU mode\n" in capsys.readouterr().out
    # Warnings made errors: the request raises the warning.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning, match="Could not find a compatible GPU"):
            provider.get_backend("maple_zentrix")
    provider.get_backend("cedar_zentrix")


def nvidia_driver_loads():
    try:
        ctypes.CDLL("libcuda.so.1")
    except OSError:
        return False
    return True


@pytest.mark.skipif(built_without_cuda(), reason="CPU-only build (no CUDA toolkit): the fallback names the toolkit")
@pytest.mark.skipif(nvidia_driver_loads(), reason="an NVIDIA driver is installed")
def test_without_any_nvidia_driver_the_fallback_names_the_missing_driver():
    warned = run_in_fresh_process(MAPLE_REQUEST).split("warned:")[1]
    assert "no NVIDIA driver is installed (libcuda.so.1 cannot be loaded)" in warned
    assert "driver version is insufficient" not in warned
