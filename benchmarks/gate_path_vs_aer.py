"""Times the gate path (no measurement, one shot) of ZentrixLib's CPU engine and of
Qiskit Aer's matrix_product_state method on QFT and random brickwork circuits, checks
the statevectors of the small cases against Aer, and records each case's peak memory.

    PYTHONPATH=build/dev python3 benchmarks/gate_path_vs_aer.py [--quick] [--repeats N]

Every timing runs in a fresh subprocess (so its VmHWM is that case's peak memory) and
the median of the repeats is printed. Aer gets the same bond cap; its truncation
threshold (a bound on the discarded weight) is set to 1e-8, our per-value cut.
"""
import argparse
import json
import math
import statistics
import subprocess
import sys

from benchmark_circuits import AER_TRUNCATION_THRESHOLD as AER_TRUNCATION, make_ops


def run_one(case, engine, defaults):
    """Runs in the child: builds the circuit, times one run, prints JSON."""
    import time

    n, cap = case["n"], case["cap"]
    ops = make_ops(case)
    if engine == "ours":
        import ZentrixLib as zx

        backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
        circuit = zx.QuantumCircuit(n, n)
        for name, args in ops:
            getattr(circuit, name)(*args)
        start = time.perf_counter()
        backend.run(circuit, shots=1, precision="double", performance="CUSTOM", threshold=cap,
                    defaults=defaults).result()
        elapsed = time.perf_counter() - start
    else:
        from qiskit import QuantumCircuit
        from qiskit_aer import AerSimulator

        circuit = QuantumCircuit(n)
        for name, args in ops:
            getattr(circuit, name)(*args)
        # Without an output Aer skips the simulation; one amplitude costs little next to the gates.
        circuit.save_amplitudes([0])
        simulator = AerSimulator(method="matrix_product_state", matrix_product_state_max_bond_dimension=cap,
                                 matrix_product_state_truncation_threshold=AER_TRUNCATION)
        start = time.perf_counter()
        simulator.run(circuit, shots=1).result()
        elapsed = time.perf_counter() - start
    # VmHWM, not ru_maxrss: the latter keeps the parent's peak across exec.
    with open("/proc/self/status") as status:
        peak_mb = next(int(line.split()[1]) for line in status if line.startswith("VmHWM")) / 1024
    print(json.dumps({"seconds": elapsed, "peak_mb": peak_mb}))


def measure(case, engine, defaults, repeats, timeout):
    times, peaks = [], []
    for _ in range(repeats):
        try:
            out = subprocess.run([sys.executable, __file__, "--child", json.dumps([case, engine, defaults])],
                                 check=True, capture_output=True, text=True, timeout=timeout).stdout
        except subprocess.TimeoutExpired:
            return math.inf, math.nan
        record = json.loads(out.strip().splitlines()[-1])
        times.append(record["seconds"])
        peaks.append(record["peak_mb"])
    return statistics.median(times), max(peaks)


def statevector_check(n_values, states_file):
    """Largest amplitude difference to Aer (global phase aligned) per small case, and to the
    states kept in states_file by an earlier build (written there when the file is new)."""
    import os
    import numpy as np
    import ZentrixLib as zx
    from qiskit import QuantumCircuit
    from qiskit_aer import AerSimulator

    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    rows = []
    kept = dict(np.load(states_file)) if states_file and os.path.exists(states_file) else {}
    produced = {}
    for kind, n in n_values:
        case = {"kind": kind, "n": n, "cap": 256, "depth": 12}
        ops = make_ops(case)
        for defaults in (True, False):
            ours = zx.QuantumCircuit(n, n)
            theirs = QuantumCircuit(n)
            for name, args in ops:
                getattr(ours, name)(*args)
                getattr(theirs, name)(*args)
            state = np.asarray(backend.run(ours, shots=1, precision="double", performance="CUSTOM", threshold=256,
                                           defaults=defaults).result().get_statevector())
            theirs.save_statevector()
            simulator = AerSimulator(method="matrix_product_state", matrix_product_state_max_bond_dimension=256,
                                     matrix_product_state_truncation_threshold=1e-16)
            reference = np.asarray(simulator.run(theirs, shots=1).result().get_statevector())
            k = int(np.argmax(np.abs(reference)))
            phase = reference[k] / state[k]
            state = state * phase / abs(phase)
            key = f"{kind}{n}_{defaults}"
            produced[key] = state
            earlier = float(np.max(np.abs(state - kept[key]))) if key in kept else math.nan
            rows.append((f"{kind} {n}", defaults, float(np.max(np.abs(state - reference))), earlier))
    if states_file and not kept:
        np.savez(states_file, **produced)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="fewer and smaller cases")
    parser.add_argument("--repeats", type=int, default=None)
    parser.add_argument("--only", default="", help="substring filter on the case title")
    parser.add_argument("--no-aer", action="store_true", help="time ZentrixLib only")
    parser.add_argument("--timeout", type=float, default=600, help="seconds before a run counts as inf")
    parser.add_argument("--no-state-check", action="store_true")
    parser.add_argument("--states", default="", help=".npz of our small-case states to compare with (made if new)")
    parser.add_argument("--child", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.child:
        run_one(*json.loads(options.child))
        return

    repeats = options.repeats or (1 if options.quick else 3)
    if options.quick:
        qft_sizes, brick_sizes, caps = (16, 40), (20, 32), (64, 256)
    else:
        qft_sizes, brick_sizes, caps = (16, 24, 32, 40), (20, 24, 32, 40), (64, 256)
    cases = [{"kind": "qft", "n": n, "cap": 256, "depth": 0, "title": f"QFT {n}"} for n in qft_sizes]
    cases += [{"kind": "brickwork", "n": n, "cap": cap, "depth": 20, "title": f"brickwork {n}x20 cap {cap}"}
              for cap in caps for n in brick_sizes]
    cases = [c for c in cases if options.only in c["title"]]

    checks = [("qft", 12), ("qft", 16), ("brickwork", 12), ("brickwork", 16)]
    if not options.no_state_check:
        print("state check: max |ours - Aer| (untruncated), max |ours - earlier build|")
    for title, defaults, error, earlier in ([] if options.no_state_check else statevector_check(checks, options.states)):
        print(f"  {title:14s} defaults={defaults!s:5s} {error:.2e} {earlier:.2e}")

    print(f"{'case':28s} {'Aer s':>8s} {'Aer MB':>7s} | {'dflt=T s':>9s} {'ratio':>6s} {'MB':>6s} |"
          f" {'dflt=F s':>9s} {'ratio':>6s} {'MB':>6s}")
    for case in cases:
        aer_time, aer_peak = (math.nan, math.nan) if options.no_aer else measure(case, "aer", True, repeats, options.timeout)
        line = f"{case['title']:28s} {aer_time:8.3f} {aer_peak:7.0f} |"
        for defaults in (True, False):
            ours_time, ours_peak = measure(case, "ours", defaults, repeats, options.timeout)
            line += f" {ours_time:9.3f} {ours_time / aer_time:6.2f} {ours_peak:6.0f} |"
        print(line.rstrip("|"), flush=True)


if __name__ == "__main__":
    main()
