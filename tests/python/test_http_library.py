"""libcurl, which only posts usage records, is opened when the first record is
posted: the module does not need it, and importing it and running circuits
loads none of it (nor the libraries it pulls in)."""
import shutil
import subprocess
import sys
import textwrap

import pytest

import ZentrixLib as zl


@pytest.mark.skipif(shutil.which("readelf") is None, reason="needs readelf from binutils")
def test_the_module_does_not_need_libcurl():
    dynamic = subprocess.run(["readelf", "-d", zl.__file__], capture_output=True, text=True, check=True).stdout
    needed = [line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]
    assert needed and not [name for name in needed if "curl" in name], needed


def test_import_provider_and_runs_leave_libcurl_unloaded():
    body = """
        import ZentrixLib as zx
        qc = zx.QuantumCircuit(2, 2)
        qc.h(0)
        qc.cx(0, 1)
        qc.measure([0, 1], [0, 1])
        counts = zx.ZentrixProvider().get_backend("cedar_zentrix").run(qc, shots=100).result().get_counts()
        print(sorted(counts))
        maps = open("/proc/self/maps").read()
        print([name for name in ("libcurl", "libnghttp2", "libssh2", "librtmp") if name in maps])
    """
    output = subprocess.run([sys.executable, "-c", textwrap.dedent(body)], capture_output=True, text=True,
                            timeout=120, check=True).stdout.strip().splitlines()
    assert output[-2] == "['00', '11']"
    assert output[-1] == "[]"
