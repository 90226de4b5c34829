"""The module exports its init symbol and nothing of its own beside it."""
import shutil
import subprocess

import pytest

import ZentrixLib as zl


@pytest.mark.skipif(shutil.which("nm") is None, reason="needs nm from binutils")
def test_only_the_init_symbol_is_exported():
    listing = subprocess.run(["nm", "-D", "--defined-only", zl.__file__], capture_output=True, text=True,
                             check=True).stdout
    names = {line.split()[-1] for line in listing.splitlines() if line.strip()}
    assert names == {"PyInit_ZentrixLib"}
