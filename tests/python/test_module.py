import subprocess
import sys

import ZentrixLib as zl  # noqa: F401  (the module loads in the test process too)


def test_reimport_reuses_module():
    code = (
        "import sys, ZentrixLib as a; cls = a.JobStatus; del sys.modules['ZentrixLib'];"
        "import ZentrixLib as b; assert a is b and b.JobStatus is cls; print('ok')"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "ok"
