"""Times the same circuits on ZentrixLib (cedar_zentrix, double precision) and on
Qiskit Aer's matrix_product_state method, checks that both give the same counts
distribution, and prints per case the median time of each, the ratio (ours /
Aer), the peak memory of each and whether the case meets its targets.

    PYTHONPATH=build/dev python3 benchmarks/compare_with_aer_mps.py [--quick] [--cases ghz,qft ...]

Each case runs, per library, in a subprocess of its own that imports both
libraries (the same baseline memory for both), builds the circuit, resets the
process's peak-RSS mark (/proc/self/clear_refs), runs the circuit a few times
(a complete run: result read back, counts built) and reports every time, the
peak RSS during the runs and the counts of the last run. Slow cases are
repeated fewer times so that a full run stays well under twenty minutes.

Counts check: with few distinct outcomes, a two-sample chi-square test of the
two counts tables; otherwise a two-proportion z-test of every qubit's marginal,
Bonferroni-corrected. A case fails the check below p = 0.001. Measurement-free
cases of at most 16 qubits compare the statevectors instead (1e-10, up to the
global phase).

Targets: GHZ cases at most Aer's time; the 100,000-shot case at least 5 times
faster than Aer; every case's peak memory at most Aer's plus 20%; every case
passes its counts or statevector check. Missed targets are marked "MISSED".
Needs qiskit-aer (requirements-dev.txt).
"""
import argparse
import json
import math
import statistics
import subprocess
import sys
import time

from benchmark_circuits import AER_TRUNCATION_THRESHOLD, make_ops


# ----------------------------------------------------------------------------- circuits

def case_list(quick):
    """Every case: name, circuit, shots, bond cap, defaults option and targets."""
    cases = []

    def add(name, group, **spec):
        spec.setdefault("cap", 64)
        spec.setdefault("defaults", True)
        spec.setdefault("measure", True)
        spec.setdefault("targets", {})
        cases.append(dict(name=name, group=group, **spec))

    for n in ((20, 50, 100) if quick else (200, 500, 1000)):
        add(f"GHZ {n} x 1000 shots", "ghz", kind="ghz", n=n, shots=1000, targets={"max_ratio": 1.0})
    for n in ((8, 12) if quick else (16, 24, 32, 40)):
        add(f"QFT {n} x 1000 shots", "qft", kind="qft", n=n, shots=1000)
    small = 16 if not quick else 8
    add(f"QFT {small} statevector", "qft", kind="qft", n=small, shots=1, measure=False)
    depth = 8 if quick else 20
    for n in ((10, 14) if quick else (20, 30, 40)):
        for cap in ((16,) if quick else (64, 256)):
            for defaults in (True, False):
                add(f"brickwork {n}x{depth} cap {cap} defaults={defaults}", "brickwork", kind="brickwork", n=n,
                    depth=depth, shots=100, cap=cap, defaults=defaults)
    n, shots = (16, 10_000) if quick else (30, 100_000)
    add(f"sampling brickwork {n}x8, {shots} shots", "sampling", kind="brickwork", n=n, depth=8, seed=3,
        shots=shots, targets={"max_ratio": 0.2})
    return cases


# ----------------------------------------------------------------------------- one library, one case (subprocess)

def rss_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak_rss():
    try:
        with open("/proc/self/clear_refs", "w") as refs:
            refs.write("5")
        return True
    except OSError:
        return False


def run_worker(library, spec, repeats, time_budget):
    # Both libraries are imported in either case, so the baseline memory is the same.
    from qiskit import QuantumCircuit as QiskitCircuit
    from qiskit_aer import AerSimulator
    import ZentrixLib as zx

    n, shots, ops = spec["n"], spec["shots"], make_ops(spec)
    if library == "ours":
        # Selected first: gates take the precision of their matrices from it.
        backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
        circuit = zx.QuantumCircuit(n, n)
    else:
        circuit = QiskitCircuit(n, n)
    for name, args in ops:
        getattr(circuit, name)(*args)
    if spec["measure"]:
        circuit.measure(list(range(n)), list(range(n)))
    elif library == "aer":
        circuit.save_statevector()

    if library == "ours":
        options = dict(shots=shots, precision="double", performance="CUSTOM", threshold=spec["cap"],
                       defaults=spec["defaults"])

        def run():
            result = backend.run(circuit, **options).result()
            return result.get_counts() if spec["measure"] else result.get_statevector()
    else:
        simulator = AerSimulator(method="matrix_product_state",
                                 matrix_product_state_max_bond_dimension=spec["cap"],
                                 matrix_product_state_truncation_threshold=AER_TRUNCATION_THRESHOLD)

        def run():
            result = simulator.run(circuit, shots=shots).result()
            return result.get_counts() if spec["measure"] else list(result.get_statevector())

    peak_reset = reset_peak_rss()
    rss_before = rss_kib("VmRSS")
    times, output = [], None
    for repeat in range(repeats):
        start = time.perf_counter()
        output = run()
        times.append(time.perf_counter() - start)
        if sum(times) > time_budget:
            break
    peak = rss_kib("VmHWM")
    if not spec["measure"]:
        output = [[complex(a).real, complex(a).imag] for a in output]
    return {"times": times, "peak_kib": peak, "rss_before_kib": rss_before, "peak_reset": peak_reset,
            "output": output}


def measure_in_subprocess(library, spec, repeats, time_budget, timeout):
    command = [sys.executable, __file__, "--worker", library, "--spec", json.dumps(spec), "--repeats",
               str(repeats), "--time-budget", str(time_budget)]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"error": f"timed out after {timeout} s"}
    if done.returncode != 0:
        return {"error": (done.stderr.strip().splitlines() or ["failed"])[-1]}
    return json.loads(done.stdout.strip().splitlines()[-1])


# ----------------------------------------------------------------------------- checks

def counts_check(ours, theirs, n):
    """(passed, text): the two counts tables come from one distribution."""
    from scipy import stats

    shots_a, shots_b = sum(ours.values()), sum(theirs.values())
    keys = sorted(set(ours) | set(theirs))
    if len(keys) <= min(shots_a, shots_b) / 5:
        table = [[ours.get(k, 0) for k in keys], [theirs.get(k, 0) for k in keys]]
        if len(keys) == 1:
            return True, "same single outcome"
        _, p, _, _ = stats.chi2_contingency(table)
        return p > 1e-3, f"chi2 p={p:.3g}"
    worst = 0.0
    for q in range(n):
        a = sum(c for k, c in ours.items() if k[n - 1 - q] == "1")
        b = sum(c for k, c in theirs.items() if k[n - 1 - q] == "1")
        pooled = (a + b) / (shots_a + shots_b)
        spread = math.sqrt(pooled * (1 - pooled) * (1 / shots_a + 1 / shots_b))
        if spread > 0:
            worst = max(worst, abs(a / shots_a - b / shots_b) / spread)
    critical = stats.norm.isf(1e-3 / (2 * n))
    return worst < critical, f"marginals max|z|={worst:.2f} (<{critical:.2f})"


def statevector_check(ours, theirs):
    a = [complex(*x) for x in ours]
    b = [complex(*x) for x in theirs]
    k = max(range(len(b)), key=lambda i: abs(b[i]))
    phase = b[k] / a[k] if abs(a[k]) > 0 else 1
    phase /= abs(phase) if abs(phase) > 0 else 1
    distance = max(abs(x * phase - y) for x, y in zip(a, b))
    return distance <= 1e-10, f"statevector max diff {distance:.1e}"


# ----------------------------------------------------------------------------- driver

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="small sizes, few repeats")
    parser.add_argument("--cases", default="", help="comma-separated words; a case runs when its name or group "
                                                   "contains one of them (case-insensitive)")
    parser.add_argument("--repeats", type=int, default=None, help="repeats per case (default 5, quick 2)")
    parser.add_argument("--list", action="store_true", help="list the cases and exit")
    parser.add_argument("--worker", choices=["ours", "aer"], help=argparse.SUPPRESS)
    parser.add_argument("--spec", help=argparse.SUPPRESS)
    parser.add_argument("--time-budget", type=float, default=30.0, help=argparse.SUPPRESS)
    options = parser.parse_args()

    if options.worker:
        print(json.dumps(run_worker(options.worker, json.loads(options.spec), options.repeats,
                                    options.time_budget)))
        return

    repeats = options.repeats or (2 if options.quick else 5)
    words = [w.strip().lower() for w in options.cases.split(",") if w.strip()]
    cases = [c for c in case_list(options.quick)
             if not words or any(w in c["name"].lower() or w in c["group"] for w in words)]
    if options.list:
        for case in cases:
            print(case["name"])
        return

    print(f"{'case':48s} {'ours s':>9s} {'Aer s':>9s} {'ratio':>6s} {'ours MB':>8s} {'Aer MB':>8s}  check")
    missed_any = False
    for case in cases:
        # Slow cases stop repeating once they have used their budget (at least one run).
        budget = 10.0 if options.quick else 20.0
        results = {lib: measure_in_subprocess(lib, case, repeats, budget, timeout=900) for lib in ("ours", "aer")}
        errors = [f"{lib}: {r['error']}" for lib, r in results.items() if "error" in r]
        if errors:
            print(f"{case['name']:48s} ERROR {'; '.join(errors)}", flush=True)
            missed_any = True
            continue
        ours, aer = results["ours"], results["aer"]
        t_ours, t_aer = statistics.median(ours["times"]), statistics.median(aer["times"])
        ratio = t_ours / t_aer
        mb_ours, mb_aer = ours["peak_kib"] / 1024, aer["peak_kib"] / 1024
        if case["measure"]:
            passed, check = counts_check(ours["output"], aer["output"], case["n"])
        else:
            passed, check = statevector_check(ours["output"], aer["output"])
        missed = []
        if "max_ratio" in case["targets"] and ratio > case["targets"]["max_ratio"]:
            missed.append(f"time > {case['targets']['max_ratio']:g} x Aer")
        if mb_ours > 1.2 * mb_aer:
            missed.append("memory > Aer + 20%")
        if not passed:
            missed.append("counts/statevector differ")
        missed_any |= bool(missed)
        grew = (f"+{(ours['peak_kib'] - ours['rss_before_kib']) / 1024:.0f}/"
                f"+{(aer['peak_kib'] - aer['rss_before_kib']) / 1024:.0f} MB")
        runs = f"[{len(ours['times'])}/{len(aer['times'])} runs, {grew}]"
        mark = ("  MISSED: " + ", ".join(missed)) if missed else ""
        print(f"{case['name']:48s} {t_ours:9.4f} {t_aer:9.4f} {ratio:6.2f} {mb_ours:8.1f} {mb_aer:8.1f}  "
              f"{check} {runs}{mark}", flush=True)
    print("MB: the process's peak RSS during the runs (both processes import both libraries); "
          "+ours/+Aer MB: its rise over the RSS before the runs.")
    sys.exit(1 if missed_any else 0)


if __name__ == "__main__":
    main()
