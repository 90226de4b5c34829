"""Which OpenQASM 3 front end OpenQASM.load/loads run in this test process.

The syntax-tree front end runs by default; ZENTRIX_QASM3_FRONT_END=old selects
the old token-walking reader while it remains. Cases whose expected value is the language's
own (integer division of integer literals, float as float[64], int[n] wrapping,
C99 conversions, loop ranges as written) run only where the tree front end does.
"""
import os

import pytest


def old_reader_default():
    """True while load/loads run the old reader in this process."""
    return os.environ.get("ZENTRIX_QASM3_FRONT_END") == "old"


# A case whose expectation the old reader cannot give.
tree_front_end_only = pytest.mark.skipif(
    old_reader_default(), reason="the language's value; the old reader gives another")


def language_value(reason):
    """The mark of a case whose expectation the old reader cannot give."""
    return pytest.mark.xfail(old_reader_default(), reason=f"the old reader: {reason}", strict=False)
