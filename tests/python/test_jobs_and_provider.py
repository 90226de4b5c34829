"""Jobs (states, cancel, waiting, monitor, pickling), backends and the provider."""
import pickle
import subprocess
import sys
import textwrap
import time

import pytest

import ZentrixLib as zx

S = zx.JobStatus


def slow_circuit(width=12, layers=40):
    qc = zx.QuantumCircuit(width, width)
    for layer in range(layers):
        for q in range(width):
            qc.rx(0.1 * (q + layer) + 0.05, q)
        for q in range(layer % 2, width - 1, 2):
            qc.cx(q, q + 1)
    return qc


@pytest.fixture
def backend():
    return zx.ZentrixProvider().get_backend()


def test_job_made_from_python():
    job = zx.JobV1("abc")
    assert (job.job_id, job.version, job._async) == ("abc", 1, True)
    assert job.status() == S.INITIALIZING
    assert not any([job.done(), job.running(), job.cancelled(), job.in_final_state()])
    assert job.result() is None and job.backend() is None
    assert str(job) == repr(job) == "Job(backend_name = ,backend_version = ,Job ID = abc,Job Status = Initializing)"
    job.cancel()
    assert job.cancelled() and job.in_final_state()
    with pytest.raises(RuntimeError, match="Function 'submit' is not implemented."):
        job.submit()


def test_queued_job_cancelled_before_it_starts_is_skipped(backend):
    slow = slow_circuit()
    ahead = backend.run(slow, mode="async")
    behind = backend.run(slow, shots=3, mode="async")
    behind.cancel()
    assert behind.cancelled()
    ahead.wait_for_final_state(wait=0.01)
    behind.wait_for_final_state(wait=0.01)
    assert ahead.done() and behind.cancelled()
    assert behind.result().success is False and behind.result().get_memory() == []
    ahead.cancel()  # a final job keeps its state
    assert ahead.done()


def test_callback_of_a_finished_job_is_called_once(backend):
    job = backend.run(zx.QuantumCircuit(1, 1))
    calls = []
    job.wait_for_final_state(callback=lambda *a: calls.append(a))
    assert len(calls) == 1
    identifier, status, same = calls[0]
    assert identifier == job.job_id and status == S.DONE and same is job


def test_callback_exception_reaches_the_caller(backend):
    job = backend.run(zx.QuantumCircuit(1, 1))

    def fail(*_):
        raise ValueError("from the callback")

    with pytest.raises(ValueError, match="from the callback"):
        job.wait_for_final_state(callback=fail)


@pytest.mark.parametrize("timeout, low, high", [(-1, 0, 0.5), (float("nan"), 0, 0.5), (1.5, 1.9, 3.5)])
def test_wait_times_out(timeout, low, high):
    job = zx.JobV1("never")
    start = time.monotonic()
    with pytest.raises(RuntimeError) as error:
        job.wait_for_final_state(timeout=timeout, wait=0.2)
    assert low <= time.monotonic() - start <= high
    assert str(error.value).startswith("Timeout while waiting for job: never ")
    assert str(error.value).endswith("seconds passed\n ")


def test_job_monitor_returns_on_final_states(backend, capsys):
    job = backend.run(slow_circuit(10, 10), mode="async")
    zx.job_monitor(job, interval=-1, quiet=True)
    assert job.done()
    zx.job_monitor(job)
    assert capsys.readouterr().out == "Job Done.\n"
    cancelled = zx.JobV1("c")
    cancelled.cancel()
    zx.job_monitor(cancelled, quiet=True)


def test_job_pickles_its_id_status_and_waiting():
    job = zx.JobV1("7")
    state = job.__getstate__()
    assert state == ("7", S.INITIALIZING, False)
    restored = pickle.loads(pickle.dumps(job))
    assert (restored.job_id, restored.status(), restored.backend(), restored.result()) == ("7", S.INITIALIZING, None, None)
    blank = zx.JobV1.__new__(zx.JobV1)
    blank.__setstate__(("9", S.QUEUED, False))
    assert blank.status() == S.QUEUED and blank.job_id == "9"
    with pytest.raises(RuntimeError, match="Invalid state information passed!"):
        zx.JobV1.__new__(zx.JobV1).__setstate__(("9", S.QUEUED))


def test_backend_reports_and_pickles(backend):
    assert (backend.version, backend.dt, backend.dtm, backend.max_circuits) == (2, 1, 1, 1)
    assert (backend.online_date, backend.backend_version, backend.description) == (
        "9/12/2023", "0.12.2", "Zentrix Simulator Cedar")
    assert len(backend._basis_gates) == 44 and backend._basis_gates[:3] == ["h", "x", "id"]
    n = backend.num_qubits
    expected = [p for i in range(n) for j in range(n) if j != i for p in ([i, j], [j, i])]
    assert backend.coupling_map == expected
    assert backend.get_coupling_map(3)[:6] == [[0, 1], [1, 0], [0, 2], [2, 0], [1, 0], [0, 1]]
    assert backend.get_coupling_map(-5) == [] and backend.get_coupling_map(1) == []
    assert str(backend) == f"Backend(backend_name = cedar_zentrix,backend_version = 0.12.2,online_date = 9/12/2023,num_qubits = {n})"
    props = backend.qubit_properties(4)
    assert (props.t1, props.t2, props.frequency) == (1.0, 1.0, 2.5e9)
    assert pickle.loads(pickle.dumps(zx.QubitProperties(2, 3, 4))).__getstate__() == (2.0, 3.0, 4.0)

    last = backend.run(zx.QuantumCircuit(1, 1), mode="async")
    last.wait_for_final_state(wait=0.01)
    restored = pickle.loads(pickle.dumps(backend))
    assert restored.num_qubits == n and restored.name == ""
    # The count goes on from the pickled one (exact numbers: the fresh-process test below).
    assert restored.__getstate__()[1] == int(last.job_id) + 1
    assert int(restored.run(zx.QuantumCircuit(1, 1), mode="async").job_id) == int(last.job_id) + 1
    # A pickled stop flag does not stop the restored backend.
    stopped = zx.BackendV2.__new__(zx.BackendV2)
    stopped.__setstate__((4, 0, "", True))
    job = stopped.run(zx.QuantumCircuit(1, 1), mode="async")
    job.wait_for_final_state(timeout=10, wait=0.01)
    assert job.done()
    for bad in [(1, 2, ""), (1, 2, "", False, 5)]:
        with pytest.raises(RuntimeError, match="Invalid state information passed!"):
            zx.BackendV2.__new__(zx.BackendV2).__setstate__(bad)


def test_provider_selection(capsys):
    provider = zx.ZentrixProvider()
    assert provider.backends() == provider.backends("x", y=1) == ["cedar_zentrix", "birch_zentrix", "maple_zentrix"]
    for name in ["birch_zentrix", "maple_zentrix"]:
        capsys.readouterr()
        backend = provider.get_backend(name)
        assert backend.name == "cedar_zentrix"
        assert "Could not find a compatible GPU. Switching to CPU mode\n" in capsys.readouterr().out
    assert provider.get_backend("cedar_zentrix", gpu=3).name == "cedar_zentrix"
    assert str(provider) == repr(provider) == "ZentrixProvider(version = 1,'backends': ['cedar_zentrix'])"
    refusals = [
        ({"name": "Cedar_zentrix"}, "Requested backend Cedar_zentrix was not found"),
        ({"precision": "half"}, 'Invalid input for "precision". Try either "single" or "double".'),
        ({"precision": 2}, 'Invalid input for "precision". Try either "single" or "double".'),
        ({"gpu": "0"}, 'Invalid input for "gpu". Try with an integer > 8.'),
        ({"gpu": 1.0}, 'Invalid input for "gpu". Try with an integer > 8.'),
    ]
    for kwargs, text in refusals:
        with pytest.raises(RuntimeError) as error:
            provider.get_backend(**kwargs)
        assert str(error.value) == text
    assert pickle.loads(pickle.dumps(provider)).backends()[0] == "cedar_zentrix"
    with pytest.raises(RuntimeError, match="Invalid state information passed!"):
        zx.ZentrixProvider.__new__(zx.ZentrixProvider).__setstate__((1,))


def run_script(body, timeout=240):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(body)], capture_output=True, text=True,
                          timeout=timeout)


def test_job_ids_are_unique_in_the_process_and_restored_backends_continue_their_count():
    # A fresh process: the first job is 0 and no two jobs share an id, whichever
    # backend runs them; a restored backend goes on from its pickled count.
    out = run_script("""
        import pickle
        import ZentrixLib as zx
        qc = zx.QuantumCircuit(1, 1)
        provider = zx.ZentrixProvider()
        a, b = provider.get_backend(), provider.get_backend()
        jobs = [a.run(qc), a.run(qc), b.run(qc, mode="async"), a.run(qc, mode="async")]
        for job in jobs: job.wait_for_final_state(timeout=30, wait=0.01)
        state = a.__getstate__()
        behind = pickle.loads(pickle.dumps(a))          # pickled count 4, the process is at 4
        b.run(qc)                                       # 4
        jobs.append(behind.run(qc, mode="async"))       # not 4 again: 5
        ahead = zx.BackendV2.__new__(zx.BackendV2)
        ahead.__setstate__((4, 50, "", False))
        jobs.append(ahead.run(qc, mode="async"))
        jobs[-1].wait_for_final_state(timeout=30, wait=0.01)
        jobs += [provider.get_backend().run(qc), ahead.run(qc)]
        print(state[1], *[job.job_id for job in jobs], *[job.result().job_id for job in jobs[:2]])
    """)
    assert out.returncode == 0, out.stderr
    assert out.stdout.split() == ["4", "0", "1", "2", "3", "5", "50", "51", "52", "0", "1"]


def test_precision_keyword_of_get_backend_selects_the_engine_precision():
    # A fresh process: single precision until a provider asks for double.
    out = run_script("""
        import ZentrixLib as zx
        qc = zx.QuantumCircuit(1, 1); qc.h(0)
        provider = zx.ZentrixProvider()
        single = provider.get_backend().run(qc).result().get_probabilities()[0]
        double = provider.get_backend(precision="DoUbLe").run(qc).result().get_probabilities()[0]
        kept = provider.get_backend().run(qc).result().get_probabilities()[0]
        print(abs(single - 0.5) > 1e-12, abs(double - 0.5) < abs(single - 0.5), kept == double)
    """)
    assert out.returncode == 0, out.stderr
    assert out.stdout.split() == ["True", "True", "True"]


def test_discarded_backends_and_jobs_end_cleanly():
    out = run_script("""
        import ZentrixLib as zx
        def slow():
            qc = zx.QuantumCircuit(8, 8)
            for layer in range(20):
                for q in range(8): qc.rx(0.3 + q + layer, q)
                for q in range(layer % 2, 7, 2): qc.cx(q, q + 1)
            qc.measure(list(range(8)), list(range(8)))
            return qc
        provider = zx.ZentrixProvider()
        kept = []
        for k in range(200):
            backend = provider.get_backend()
            job = backend.run(slow(), shots=2, mode="async")
            if k % 10 == 0:
                job.wait_for_final_state(timeout=30, wait=0.01, callback=lambda *a: None)
                assert job.done()
            if k % 7 == 0:
                kept.append(job)
            del backend, job
        for job in kept:
            job.wait_for_final_state(timeout=60, wait=0.01)
            assert job.done() and sum(job.result().get_counts().values()) == 2
        # Jobs still queued at exit are cancelled, not run to completion or left hanging.
        backend = provider.get_backend()
        pending = [backend.run(slow(), mode="async") for _ in range(20)]
        print("ok")
    """)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip().endswith("ok")


def test_rounds_of_jobs_on_new_backends_leave_nothing_behind():
    # Live heap bytes (every malloc arena, as glibc counts them) after each round
    # of finished and released jobs, each round on a new backend: nothing of a
    # released job, result, circuit copy, engine or backend may stay. The process
    # size itself may keep freed memory in the allocator; trimming returns it.
    out = run_script("""
        import ctypes, gc
        import ZentrixLib as zx
        class MallInfo2(ctypes.Structure):
            _fields_ = [(name, ctypes.c_size_t) for name in (
                "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                "keepcost")]
        libc = ctypes.CDLL("libc.so.6")
        libc.mallinfo2.restype = MallInfo2
        def live():
            info = libc.mallinfo2()
            return info.uordblks + info.hblkhd
        def rss():
            with open("/proc/self/status") as status:
                return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmRSS"))
        qc = zx.QuantumCircuit(4, 4)
        for q in range(4): qc.h(q)
        qc.cx(0, 1)
        qc.measure([0, 1, 2, 3], [0, 1, 2, 3])
        provider = zx.ZentrixProvider()
        sizes = []
        for round in range(4):
            backend = provider.get_backend()
            jobs = [backend.run(qc, shots=8) for _ in range(100)]
            jobs += [backend.run(qc, shots=8, mode="async") for _ in range(1500)]
            for job in jobs:
                job.wait_for_final_state(timeout=60, wait=0.001)
            assert all(sum(job.result().get_counts().values()) == 8 for job in jobs)
            del jobs, backend
            gc.collect()
            sizes.append(live())
        libc.malloc_trim(0)
        print(sizes[1], sizes[-1], rss())
    """)
    assert out.returncode == 0, out.stderr
    second, last, trimmed = map(int, out.stdout.split())
    # A job with its result and engine holds tens of kilobytes: 1,600 kept would be tens of megabytes.
    assert last - second < 2 << 20
    assert trimmed < 400 << 20
