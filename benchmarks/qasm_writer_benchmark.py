"""Time of QuantumCircuit.qasm3() and .qasm() on circuits of 10^2 to about 2.6 x 10^5
gates: flat circuits of one- and two-qubit gates, doubling chains of nested
to_gate() blocks (each block calls the block below it twice, so a chain of depth
d holds 2^d gates in d definitions), and one-qubit circuits of u, rv or unitary
gates, each of other values (rv, and unitary in qasm(), get a definition per value).
With --baseline DIR a second build (a directory holding a built ZentrixLib
module) runs beside the one this script imports, and with it given again a third
and so on; --baseline-most N leaves the baselines' rv and unitary circuits of more than N gates out (a build that finds
definitions by a scan takes hours over 10^5), shown as nan. --only TEXT runs the
cases whose name holds TEXT ("chain", "qasm3", "rv ").

Each write runs in a subprocess of its own (a fresh interpreter importing one
module); rounds alternate the builds and which goes first, so that both see the
same machine load. The table shows the median, least and greatest of the rounds
(process time of the write alone) and the length of the text. Run by hand, pinned
to one free core:

    taskset -c 1 python3 benchmarks/qasm_writer_benchmark.py [--baseline DIR ... [--baseline-most N]] [--only TEXT] [rounds]"""
import argparse
import math
import time

from side_by_side import alternate_rounds, builds_to_compare, measure_in_subprocess, print_rounds

FLAT_SIZES = (100, 1_000, 10_000, 100_000)
CHAIN_DEPTHS = (8, 12, 16, 18)


def flat_circuit(zl, gates):
    circuit = zl.QuantumCircuit(4, 0)
    for k in range(gates // 2):
        circuit.rx(0.001 * k, k % 4)
        circuit.cx(k % 4, (k + 1) % 4)
    return circuit


def doubling_chain(zl, depth):
    inner = zl.QuantumCircuit(2, 0, name="leaf")
    inner.h(0)
    for level in range(depth):
        outer = zl.QuantumCircuit(2, 0, name=f"level{level}")
        gate = inner.to_gate()
        outer.append(gate, [0, 1])
        outer.append(gate, [1, 0])
        inner = outer
    return inner


def value_gates(zl, kind, gates):
    """gates one-qubit gates of kind, no two of the same values."""
    import numpy as np

    circuit = zl.QuantumCircuit(1, 0)
    for k in range(gates):
        angle = 1e-3 * (k + 1)
        if kind == "unitary":
            c, s = np.cos(angle), np.sin(angle)
            circuit.unitary(c, -1j * s, -1j * s, c, 0)
        else:
            getattr(circuit, kind)(angle, 0.5, 0.25, 0)
    return circuit


CASES = {f"flat {n:>7,} gates, {dialect}": ("flat", n, dialect) for n in FLAT_SIZES for dialect in ("qasm3", "qasm")}
CASES.update({f"chain depth {d:>2} ({2 ** d:,} gates), {dialect}": ("chain", d, dialect)
              for d in CHAIN_DEPTHS for dialect in ("qasm3", "qasm")})
CASES.update({f"{kind:7s} {n:>7,} gates, {dialect}": (kind, n, dialect)
              for kind in ("u", "rv", "unitary") for n in FLAT_SIZES for dialect in ("qasm3", "qasm")})


def time_one_write(case):
    """In the subprocess: builds the case's circuit, writes a small circuit to pay
    first-use costs, then times one write; prints the seconds and the text's length."""
    import ZentrixLib as zl

    shape, size, dialect = CASES[case]
    if shape == "flat":
        circuit = flat_circuit(zl, size)
    elif shape == "chain":
        circuit = doubling_chain(zl, size)
    else:
        circuit = value_gates(zl, shape, size)
    getattr(flat_circuit(zl, 10), dialect)()
    start = time.process_time()
    text = getattr(circuit, dialect)()
    print(time.process_time() - start, len(text))


def measure(case, module_dir, left_out=lambda case, module_dir: False):
    if left_out(case, module_dir):
        return math.nan, 0
    return measure_in_subprocess(__file__, "--time-one-write", case, module_dir)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rounds", nargs="?", type=int, default=5)
    parser.add_argument("--baseline", action="append", help="directory holding a baseline ZentrixLib module")
    parser.add_argument("--baseline-most", type=int, help="the most value gates the baseline writes")
    parser.add_argument("--only", default="", help="run only the cases whose name holds this text")
    parser.add_argument("--time-one-write", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.time_one_write:
        time_one_write(args.time_one_write)
        return
    builds = builds_to_compare(args.baseline)
    cases = [case for case in CASES if args.only in case]

    def left_out(case, module_dir):
        shape, size, _ = CASES[case]
        return (args.baseline_most is not None and module_dir != builds["this"]
                and shape in ("rv", "unitary") and size > args.baseline_most)

    # Texts may differ between builds (names, definitions): every write is its own key.
    seconds, _ = alternate_rounds(cases, builds, args.rounds, lambda case, build: measure(case, build, left_out),
                                  same_circuit=lambda case: object())
    print_rounds(cases, builds, seconds, args.rounds, "process seconds", 4, 40)


if __name__ == "__main__":
    main()
