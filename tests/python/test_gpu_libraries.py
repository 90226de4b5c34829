"""The GPU libraries are opened when a GPU backend is first requested, never at
import: importing the module and CPU runs work without them."""
import re
import subprocess
import sys
import textwrap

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
