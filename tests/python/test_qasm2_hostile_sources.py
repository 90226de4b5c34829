"""QASM 2 sources that would take unbounded memory or time are refused at once."""
import ast
import subprocess
import sys
import textwrap

# Runs in a process of its own, so that the peak memory measured is the import's.
_PROBE = textwrap.dedent(
    """
    import resource, sys, time
    import ZentrixLib as zl

    def doubling(levels):
        text = 'OPENQASM 2.0;\\ninclude "qelib1.inc";\\nqreg q[1];\\ngate g0 a { h a; }\\n'
        for n in range(1, levels + 1):
            text += f"gate g{n} a {{ g{n - 1} a; g{n - 1} a; }}\\n"
        return text + f"g{levels} q[0];\\n"

    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.process_time()
    outcomes = []
    for source in (doubling(22), doubling(40), 'include "/dev/zero";\\nqreg q[1];\\n',
                   'include "/tmp";\\nqreg q[1];\\n', "qreg q[1];\\n" + " " * (3 << 20)):
        try:
            zl.qasm2().loads(source)
            outcomes.append("imported")
        except RuntimeError as error:
            outcomes.append(str(error))
    cpu_seconds = time.process_time() - start
    grown_mb = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) / 1024
    print(outcomes)
    print(cpu_seconds, grown_mb)
    """
)


def test_exponential_gates_devices_folders_and_endless_lines_are_refused_at_once():
    run = subprocess.run([sys.executable, "-c", _PROBE], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.strip().splitlines()
    outcomes = ast.literal_eval(lines[-2])
    cpu_seconds, grown_mb = map(float, lines[-1].split())
    assert outcomes == [
        "Error importing QASM2 source file.",
        "Error importing QASM2 source file.",
        "Can't open the include file: /dev/zero",
        "Can't open the include file: /tmp",
        "Error importing QASM2 source file.",
    ]
    assert "Error E23: The number provided is out of range." in run.stdout
    assert "Error E3: Insufficient memory." in run.stdout
    assert cpu_seconds < 1.0
    assert grown_mb < 100
