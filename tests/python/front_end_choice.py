"""Which OpenQASM 3 front end OpenQASM.load and loads run: the statement reader,
unless ZENTRIX_QASM3_FRONT_END=tree chooses the syntax tree front end that
replaces it. A few expectations are the language's value, which only the tree
gives; the statement reader's run of them is an expected failure (not strict:
once the tree is the only front end, the mark has nothing left to excuse)."""
import os

import pytest

TREE_FRONT_END = os.environ.get("ZENTRIX_QASM3_FRONT_END") == "tree"


def language_value(reason):
    """The mark of a case whose expectation the statement reader cannot give."""
    return pytest.mark.xfail(not TREE_FRONT_END, reason=f"the statement reader: {reason}", strict=False)
