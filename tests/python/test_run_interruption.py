"""Ctrl-C during a synchronous run: the run ends with KeyboardInterrupt soon after the
signal, and the backend runs the next circuit as usual. Ctrl-C while waiting for a
queued job ends the wait just as soon; the job goes on."""
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from interrupted_child import interruptible

# What each child program starts with: a backend and a circuit of 30 s.
SLOW_CIRCUIT = textwrap.dedent(
    """
    import os, sys, time
    import ZentrixLib as zl

    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    slow = zl.QuantumCircuit(1, 1)
    for _ in range(300):  # 30 seconds of delays
        slow.delay(100, 0, unit="ms")
    slow.measure(0, 0)
    """
)

CHILD = SLOW_CIRCUIT + textwrap.dedent(
    """
    print("running", flush=True)
    try:
        backend.run(slow, shots=1)
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    bell = zl.QuantumCircuit(2, 2)
    bell.h(0)
    bell.cx(0, 1)
    bell.measure([0, 1], [0, 1])
    counts = backend.run(bell, shots=200).result().get_counts()
    print(sorted(counts), sum(counts.values()), flush=True)
    """
)


def interrupt_child(source, ready_lines, settle):
    """Runs source in a child, waits for its ready_lines, sends SIGINT after settle
    seconds; returns the next line, the seconds it took, the rest of the output,
    the errors and the exit code."""
    child = subprocess.Popen(
        [sys.executable, "-c", interruptible(source)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        env=os.environ.copy()
    )
    try:
        for expected in ready_lines:
            assert child.stdout.readline() == expected
        time.sleep(settle)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        line = child.stdout.readline()
        reaction = time.monotonic() - sent
        # Not communicate(): it reads the pipe itself and would miss a line that readline()
        # already took into the stream's buffer together with "interrupted". The child
        # writes a few lines only, so waiting first cannot fill a pipe.
        child.wait(timeout=60)
        rest, errors = child.stdout.read(), child.stderr.read()
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    return line, reaction, rest, errors, child.returncode


def test_sigint_ends_a_synchronous_run_and_the_backend_runs_again():
    line, reaction, rest, errors, code = interrupt_child(CHILD, ["running\n"], 1.0)
    assert line == "interrupted\n", errors
    assert reaction < 1.0
    assert rest == "['00', '11'] 200\n", errors
    assert code == 0, errors


WAITING_CHILD = SLOW_CIRCUIT + textwrap.dedent(
    """
    job = backend.run(slow, shots=1, mode="async")
    while not job.running():
        time.sleep(0.01)
    start = time.monotonic()
    job.result()  # hands over the result record at once, finished or not
    print("result returned", time.monotonic() - start < 0.5, flush=True)
    print("waiting", flush=True)
    try:
        WAIT
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    # The wait ended; the job goes on.
    print(job.status() == zl.JobStatus.RUNNING, job.cancelled(), flush=True)
    os._exit(0)  # without waiting for the 30 s job
    """
)


@pytest.mark.parametrize("wait", [
    "job.wait_for_final_state()",
    "job.wait_for_final_state(wait=0.0)",
    "job.wait_for_final_state(timeout=600, wait=30.0, callback=lambda *args: None)",
    "zl.job_monitor(job, interval=5, quiet=True)",
])
def test_sigint_ends_a_wait_for_a_job_which_goes_on(wait):
    line, reaction, rest, errors, _ = interrupt_child(
        WAITING_CHILD.replace("WAIT", wait), ["result returned True\n", "waiting\n"], 0.5)
    assert line == "interrupted\n", errors
    assert reaction < 1.0
    assert rest == "True False\n", errors
