"""What OpenQASM 3 programs print, for the tests that check values through print."""
import pytest

import ZentrixLib as zl


@pytest.fixture(autouse=True)
def print_writes(tmp_path):
    """print writes once the process-wide quiet setting is off: a load of a file without "quiet" does that."""
    (tmp_path / "one_qubit.qasm").write_text("qubit q;\n")
    zl.OpenQASM().load(str(tmp_path / "one_qubit.qasm"))


def printed_by(program, capsys):
    """What loading program prints."""
    zl.OpenQASM().loads(program)
    return capsys.readouterr().out
