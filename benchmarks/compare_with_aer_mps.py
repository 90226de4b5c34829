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

Per core and on a shared machine (--rounds, --pin): "1 thread" cases run both
libraries with one OpenMP thread (Aer: max_parallel_threads=1), both processes
pinned to one core (the last one this process may use, or --pin). Each round runs
ours and then Aer, so the two see the machine in the same minutes; the time of a
library is the median over all rounds, its ratio the median of the rounds' own
ratios, and the spread printed the lowest and highest of those. The "half busy" case keeps busy loops on half of
the cores this process may use and compares ours with the default thread count
against ours with one thread (ratio = default / one). The widest GHZ case
(1000 qubits, the most a circuit holds) runs ours alone. The
"bare split" case runs benchmarks/two_qubit_gate_benchmark (build/dev) and reports
a capped gate's time over one bare decomposition of the same pair. Non-neighbour
cases also print the neighbour exchanges the chain ordering makes (the qubit
maps replayed in Python: at first a distant gate always moved the higher qubit
down and sampling first restored the order; now the move that leaves the qubit
pairs met so far nearer is made (on a tie, the one that leaves fewer qubits out
of order), consecutive diagonal gates are applied nearest pair first, and
sampling takes the chain as it is). A circuit whose entangling gates before the first
measurement are all diagonal (they commute: graph states, QAOA) starts from a chain order
in which the qubits that meet sit close (graph_state_cut_ranks.starting_order; kept as
written when no order is nearer), and every pair those gates join counts as met from the
start.

Graph states of random 3-regular graphs ("graph-regular") are read by both
libraries from the same OpenQASM text; their check adds each qubit's marginal
against the exact 1/2 (target: ours on average no further from it than Aer's,
within three standard errors of the shots). The "idle" case compares ours with the
default thread count against ours with one thread, both unpinned: on an idle
machine its target is 0.5; on a busy one the engine gives large decompositions,
products and loops no more threads than there are free cores.
Needs qiskit-aer and scipy (requirements-dev.txt).
"""
import argparse
import importlib.util
import json
import math
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

from benchmark_circuits import AER_TRUNCATION_THRESHOLD, make_ops, make_qasm
from graph_state_cut_ranks import starting_order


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

    # Per core: one thread each, pinned to one core.
    n = 14 if quick else 40
    for cap in ((16, 32) if quick else (32, 64, 128, 256)):
        for defaults in (True, False):
            add(f"brickwork {n}x{depth} cap {cap} defaults={defaults}, 1 thread", "one-thread", kind="brickwork",
                n=n, depth=depth, shots=100, cap=cap, defaults=defaults, threads=1,
                targets={"max_ratio": 0.7 if defaults else 0.4})
    for n in (() if quick else (50, 100, 200)):
        add(f"brickwork {n}x{depth} cap 64 defaults=True, 1 thread", "one-thread", kind="brickwork", n=n,
            depth=depth, shots=100, cap=64, threads=1, targets={"max_ratio": 0.7})
    # Threads on an idle machine: the default thread count against one thread, both unpinned.
    n, cap = (14, 32) if quick else (40, 256)
    add(f"brickwork {n}x{depth} cap {cap} idle, threads/1 thread", "idle", kind="brickwork", n=n, depth=depth,
        shots=100, cap=cap, defaults=False, versus="ours-1-thread", targets={} if quick else {"max_ratio": 0.5})
    n = 14 if quick else 40
    add(f"brickwork {n}x{depth} cap 64 half busy, threads/1 thread", "busy", kind="brickwork", n=n, depth=depth,
        shots=100, cap=64, busy=True, versus="ours-1-thread", targets={"max_ratio": 1.0})

    # Families of non-neighbour gates, one thread each.
    sizes = (8, 12) if quick else (16, 32, 64)
    for kind, title in (("graph", "graph state"), ("qpe", "phase estimation")):
        for n in sizes:
            add(f"{title} {n} cap 256, 1 thread", "families", kind=kind, n=n, shots=1000, cap=256, threads=1,
                targets={"max_ratio": 1.0})
    # Benchmark graph states: random 3-regular graphs, the same QASM text for both libraries;
    # every qubit's exact marginal is 1/2.
    for n in ((8, 12) if quick else (16, 24, 32, 48, 64)):
        for seed in ((1, 2) if quick else (1, 2, 3, 4, 5) if n <= 32 else (1, 2, 3)):
            add(f"graph state 3-regular {n} seed {seed} cap 256, 1 thread", "graph-regular", kind="graph-regular",
                n=n, seed=seed, shots=1000, cap=256, threads=1,
                targets={"max_ratio": 1.0, "half_marginals": True})
    for n in ((8,) if quick else (16, 24)):
        add(f"QAOA all-to-all {n} x2 cap 256, 1 thread", "families", kind="qaoa", n=n, rounds=2, shots=1000,
            cap=256, threads=1, targets={"max_ratio": 1.0})
    for n, iterations in (((6, 4),) if quick else ((12, 4), (16, 4))):
        add(f"Grover {n} x{iterations} cap 256, 1 thread", "families", kind="grover", n=n, iterations=iterations,
            shots=1000, cap=256, threads=1, targets={"max_ratio": 1.0})

    # The widest circuit a QuantumCircuit holds (1000 qubits), ours alone: the quick
    # sizes above stay small for Aer's sake.
    add("GHZ 1000 x 10 shots, ours alone", "ghz-large", kind="ghz", n=1000, shots=10, aer=False,
        targets={"max_seconds": 10.0})
    add("bare split: capped gate / one decomposition", "bare", kind="bare", n=24, shots=0, measure=False,
        targets={"max_ratio": 1.3})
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

    n, shots = spec["n"], spec["shots"]
    text = make_qasm(spec)
    if library == "ours":
        # Selected first: gates take the precision of their matrices from it.
        backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    if text is not None:
        # The program measures every qubit itself.
        circuit = (zx.QuantumCircuit if library == "ours" else QiskitCircuit).from_qasm_str(text)
    else:
        # The register-list form has no limit on the qubit count.
        circuit = (zx.QuantumCircuit(zx.QuantumRegister(n, "q"), zx.ClassicalRegister(n, "c")) if library == "ours"
                   else QiskitCircuit(n, n))
        for name, args in make_ops(spec):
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
        threads = {"max_parallel_threads": spec["threads"]} if spec.get("threads") else {}
        simulator = AerSimulator(method="matrix_product_state",
                                 matrix_product_state_max_bond_dimension=spec["cap"],
                                 matrix_product_state_truncation_threshold=AER_TRUNCATION_THRESHOLD, **threads)
        wider = set(circuit.count_ops()) - set(simulator.configuration().basis_gates) - {"measure", "save_statevector"}
        if wider:
            # Multi-controlled gates: decomposed before the clock starts, as ours are when added.
            from qiskit import transpile
            circuit = transpile(circuit, simulator, optimization_level=0)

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


def measure_in_subprocess(library, spec, repeats, time_budget, timeout, pin=None):
    """library: "ours", "aer" or "ours-1-thread"; pin: a core for taskset, or None."""
    threads = spec.get("threads") or (1 if library == "ours-1-thread" else None)
    library = "ours" if library == "ours-1-thread" else library
    command = [sys.executable, __file__, "--worker", library, "--spec", json.dumps(spec), "--repeats",
               str(repeats), "--time-budget", str(time_budget)]
    env = dict(os.environ)
    if threads:
        env["OMP_NUM_THREADS"] = str(threads)
    if pin is not None:
        command = ["taskset", "-c", str(pin)] + command
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout, env=env)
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


def half_marginal_deviation(counts, n):
    """The mean and the largest |p - 1/2| over the qubits' marginals of a counts table."""
    shots = sum(counts.values())
    deviations = [abs(sum(c for k, c in counts.items() if k.replace(" ", "")[n - 1 - q] == "1") / shots - 0.5)
                  for q in range(n)]
    return sum(deviations) / n, max(deviations)


def statevector_check(ours, theirs):
    a = [complex(*x) for x in ours]
    b = [complex(*x) for x in theirs]
    k = max(range(len(b)), key=lambda i: abs(b[i]))
    phase = b[k] / a[k] if abs(a[k]) > 0 else 1
    phase /= abs(phase) if abs(phase) > 0 else 1
    distance = max(abs(x * phase - y) for x, y in zip(a, b))
    return distance <= 1e-10, f"statevector max diff {distance:.1e}"


# ----------------------------------------------------------------------------- work counts

# Two-qubit gates with diagonal matrices: consecutive ones commute, and the engine now
# applies a fan of them (3 to 256 gates sharing one qubit) nearest pair first.
DIAGONAL_GATES = {"cp", "cz", "rzz", "crz", "cs", "cu1"}
DIAGONAL_FAN_SIZES = (3, 256)


def neighbour_exchanges(spec, measure_all=True):
    """(before, now): neighbour exchanges of the chain for a case's two-qubit gates and its
    final sampling, from the qubit maps alone (None when the case has wider gates)."""
    ops = make_ops(spec)
    if any(name in ("mcp", "mcx") for name, _ in ops):
        return None

    def pair(args):
        return [a for a in args if isinstance(a, int)][-2:] if len(args) >= 2 else []

    entangling = [(name, pair(args)) for name, args in ops if len(pair(args)) == 2]
    commuting = all(name in DIAGONAL_GATES for name, _ in entangling)

    def run(now):
        index = list(range(spec["n"]))
        exchanges = 0
        met = set()
        if now and commuting and entangling:
            index = starting_order(spec["n"], [tuple(p) for _, p in entangling])
            if index != list(range(spec["n"])):
                met = {tuple(sorted(p)) for _, p in entangling}

        def summed_distance(order):
            return sum(abs(order.index(p) - order.index(q)) for p, q in met)

        def apply(qubits):
            a, b = sorted(index.index(q) for q in qubits)
            between = index[a + 1:b]
            up = sum(-1 if w < index[a] else 1 for w in between)
            down = sum(1 if w < index[b] else -1 for w in between)
            moving_up = up < down
            if now and b > a + 1:
                # The move that leaves the pairs met so far nearer; the inversions on a tie.
                up_order = index[:a] + between + [index[a], index[b]] + index[b + 1:]
                down_order = index[:a] + [index[a], index[b]] + between + index[b + 1:]
                up_sum, down_sum = summed_distance(up_order), summed_distance(down_order)
                if up_sum != down_sum:
                    moving_up = up_sum < down_sum
            moved = index.pop(a) if now and moving_up else index.pop(b)
            index.insert(b - 1 if now and moving_up else a + 1, moved)
            met.add(tuple(sorted(qubits)))
            return len(between)

        i = 0
        while i < len(ops):
            name, args = ops[i]
            if len(pair(args)) < 2 or name in ("ry", "rz", "rx", "h", "x"):
                i += 1
                continue
            if now and name in DIAGONAL_GATES:
                block, shared = [], set(pair(args))
                while (i + len(block) < len(ops) and ops[i + len(block)][0] in DIAGONAL_GATES
                       and len(block) < DIAGONAL_FAN_SIZES[1] and shared & set(pair(ops[i + len(block)][1]))):
                    shared &= set(pair(ops[i + len(block)][1]))
                    block.append(pair(ops[i + len(block)][1]))
                if len(block) < DIAGONAL_FAN_SIZES[0]:
                    exchanges += apply(block[0])
                    i += 1
                    continue
                i += len(block)
                while block:
                    nearest = min(block, key=lambda q: abs(index.index(q[0]) - index.index(q[1])))
                    block.remove(nearest)
                    exchanges += apply(nearest)
                continue
            exchanges += apply(pair(args))
            i += 1
        restore = 0 if measure_all and now else sum(
            1 for i in range(len(index)) for j in range(i + 1, len(index)) if index[i] > index[j])
        return exchanges + restore

    return run(False), run(True)


class BusyCores:
    """Busy loops on the first half of the cores this process may use."""

    def __init__(self):
        cores = sorted(os.sched_getaffinity(0))
        self.cores = cores[: len(cores) // 2]
        self.loops = []

    def __enter__(self):
        for core in self.cores:
            self.loops.append(subprocess.Popen(["taskset", "-c", str(core), sys.executable, "-c",
                                                "while True: pass"]))
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.kill()
            loop.wait()


BARE_SPLIT_BINARY = Path(__file__).resolve().parents[1] / "build/dev/benchmarks/two_qubit_gate_benchmark"


def bare_split_ratios():
    """{cap: ratio} from the gate benchmark's CappedGateOverBareSplit (Jacobi splits)."""
    binary = BARE_SPLIT_BINARY
    done = subprocess.run([str(binary), "--benchmark_filter=CappedGateOverBareSplit",
                           "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                          capture_output=True, text=True, timeout=1800, env=dict(os.environ, OMP_NUM_THREADS="1"))
    ratios = {}
    for line in done.stdout.splitlines():
        found = re.search(r"cap:(\d+)/jacobi:(\d)/real_time_median.*ratio=([\d.]+)", line)
        if found:
            ratios[f"cap {found[1]} jacobi={found[2]}"] = float(found[3])
    return ratios or {"error": done.stderr.strip()[-200:] or "no ratio printed"}


# ----------------------------------------------------------------------------- driver

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="small sizes, few repeats")
    parser.add_argument("--cases", default="", help="comma-separated words; a case runs when its name or group "
                                                   "contains one of them (case-insensitive)")
    parser.add_argument("--repeats", type=int, default=None, help="repeats per case (default 5, quick 2)")
    parser.add_argument("--match", default="", help="a regular expression the case names must match")
    parser.add_argument("--list", action="store_true", help="list the cases and exit")
    parser.add_argument("--rounds", type=int, default=None, help="rounds of ours-then-Aer per case (default 3, "
                                                                 "quick 1)")
    parser.add_argument("--pin", type=int, default=None, help="the core for the one-thread cases (default: the "
                                                              "last core this process may use)")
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
             if (not words or any(w in c["name"].lower() or w in c["group"] for w in words))
             and re.search(options.match, c["name"])]
    if options.list:
        for case in cases:
            print(case["name"])
        return

    missing = [name for name in ("qiskit", "qiskit_aer", "ZentrixLib") if importlib.util.find_spec(name) is None]
    if missing:
        sys.exit(f"compare_with_aer_mps.py: {', '.join(missing)} cannot be imported by {sys.executable}: "
                 "scripts/setup.sh installs Qiskit and Qiskit Aer (the test set-up), scripts/example.sh the module")

    rounds = options.rounds or (1 if options.quick else 3)
    pin = options.pin if options.pin is not None else max(os.sched_getaffinity(0))
    print(f"load average {' '.join(open('/proc/loadavg').read().split()[:3])} on {os.cpu_count()} cores, "
          f"this run on cores {sorted(os.sched_getaffinity(0))}")
    print(f"{'case':48s} {'ours s':>9s} {'Aer s':>9s} {'ratio':>6s} {'ours MB':>8s} {'Aer MB':>8s}  check")
    missed_any = False
    for case in cases:
        missed = []
        if case["kind"] == "bare":
            # A C++ program of the test build (Google Benchmark): the module alone, as
            # scripts/example.sh installs it, has none of it.
            if not BARE_SPLIT_BINARY.exists():
                print(f"{case['name']:48s} SKIPPED: build/dev/benchmarks/two_qubit_gate_benchmark is not "
                      "built; scripts/setup.sh then ZENTRIX_BUILD_TARGET=two_qubit_gate_benchmark "
                      "scripts/build.sh builds it (scripts/test.sh does too)", flush=True)
                continue
            ratios = bare_split_ratios()
            if "error" in ratios:
                print(f"{case['name']:48s} ERROR {ratios['error']}", flush=True)
                missed_any = True
                continue
            worst = max(ratios.values())
            if worst > case["targets"]["max_ratio"]:
                missed.append(f"ratio > {case['targets']['max_ratio']:g}")
            missed_any |= bool(missed)
            mark = ("  MISSED: " + ", ".join(missed)) if missed else ""
            print(f"{case['name']:48s} " + ", ".join(f"{k}: {v:.2f}" for k, v in ratios.items()) + mark, flush=True)
            continue
        # Slow cases stop repeating once they have used their budget (at least one run).
        budget = 10.0 if options.quick else 20.0
        libraries = ["ours"] + ([case.get("versus", "aer")] if case.get("aer", True) else [])
        core = pin if case.get("threads") == 1 else None
        merged = {lib: {"times": [], "peak_kib": 0, "rss_before_kib": 0} for lib in libraries}
        round_ratios, errors = [], []
        for _ in range(rounds):
            with (BusyCores() if case.get("busy") else open(os.devnull)):
                results = {lib: measure_in_subprocess(lib, case, repeats, budget, timeout=900, pin=core)
                           for lib in libraries}
            errors = [f"{lib}: {r['error']}" for lib, r in results.items() if "error" in r]
            if errors:
                break
            for lib, r in results.items():
                merged[lib]["times"] += r["times"]
                merged[lib]["peak_kib"] = max(merged[lib]["peak_kib"], r["peak_kib"])
                merged[lib]["rss_before_kib"] = r["rss_before_kib"]
                merged[lib]["output"] = r["output"]
            if len(libraries) == 2:
                round_ratios.append(statistics.median(results[libraries[0]]["times"]) /
                                    statistics.median(results[libraries[1]]["times"]))
        if errors:
            print(f"{case['name']:48s} ERROR {'; '.join(errors)}", flush=True)
            missed_any = True
            continue
        ours = merged["ours"]
        t_ours, mb_ours = statistics.median(ours["times"]), ours["peak_kib"] / 1024
        if len(libraries) == 1:
            if "max_seconds" in case["targets"] and t_ours > case["targets"]["max_seconds"]:
                missed.append(f"time > {case['targets']['max_seconds']:g} s")
            # Ten shots all alike happen once in 512 runs: only other outcomes are a failure.
            passed = bool(ours["output"]) and set(ours["output"]) <= {"0" * case["n"], "1" * case["n"]}
            if not passed:
                missed.append("outcomes other than all zeros and all ones")
            missed_any |= bool(missed)
            mark = ("  MISSED: " + ", ".join(missed)) if missed else ""
            print(f"{case['name']:48s} {t_ours:9.4f} {'-':>9s} {'-':>6s} {mb_ours:8.1f} {'-':>8s}  "
                  f"{t_ours / case['n'] * 1e6:.2f} us/qubit [{len(ours['times'])} runs]{mark}", flush=True)
            continue
        other = merged[libraries[1]]
        t_aer = statistics.median(other["times"])
        # Side by side: the median of the rounds' own ratios, which a machine whose load
        # changes between rounds moves less than the ratio of the pooled medians.
        ratio = statistics.median(round_ratios) if len(round_ratios) > 1 else t_ours / t_aer
        mb_aer = other["peak_kib"] / 1024
        if case["measure"]:
            passed, check = counts_check(ours["output"], other["output"], case["n"])
        else:
            passed, check = statevector_check(ours["output"], other["output"])
        if "max_ratio" in case["targets"] and ratio > case["targets"]["max_ratio"]:
            missed.append(f"time > {case['targets']['max_ratio']:g} x " +
                          ("one thread" if libraries[1] != "aer" else "Aer"))
        if libraries[1] == "aer" and mb_ours > 1.2 * mb_aer:
            missed.append("memory > Aer + 20%")
        if not passed:
            missed.append("counts/statevector differ")
        if case["targets"].get("half_marginals"):
            # Exact marginals are 1/2: ours at most Aer's mean deviation plus three standard
            # errors of a mean over the qubits of the shots' marginals (0.5 / sqrt(shots * n)).
            (ours_mean, ours_max), (aer_mean, aer_max) = (half_marginal_deviation(r["output"], case["n"])
                                                          for r in (ours, other))
            check += f"; |p-1/2| mean/max ours {ours_mean:.3f}/{ours_max:.3f} Aer {aer_mean:.3f}/{aer_max:.3f}"
            if ours_mean > aer_mean + 1.5 / math.sqrt(case["shots"] * case["n"]):
                missed.append("marginals further from 1/2 than Aer's")
        missed_any |= bool(missed)
        grew = (f"+{(ours['peak_kib'] - ours['rss_before_kib']) / 1024:.0f}/"
                f"+{(other['peak_kib'] - other['rss_before_kib']) / 1024:.0f} MB")
        runs = f"[{len(ours['times'])}/{len(other['times'])} runs, {grew}]"
        if len(round_ratios) > 1:
            runs += f" ratio {min(round_ratios):.2f}-{max(round_ratios):.2f}"
        if case["group"] == "families" and (work := neighbour_exchanges(case)):
            runs += f" exchanges {work[0]} -> {work[1]}"
        mark = ("  MISSED: " + ", ".join(missed)) if missed else ""
        print(f"{case['name']:48s} {t_ours:9.4f} {t_aer:9.4f} {ratio:6.2f} {mb_ours:8.1f} {mb_aer:8.1f}  "
              f"{check} {runs}{mark}", flush=True)
    print("MB: the process's peak RSS during the runs (both processes import both libraries); "
          "+ours/+Aer MB: its rise over the RSS before the runs.")
    sys.exit(1 if missed_any else 0)


if __name__ == "__main__":
    main()
