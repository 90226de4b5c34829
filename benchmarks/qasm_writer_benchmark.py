"""Time of QuantumCircuit.qasm3() and .qasm() on circuits of 10^2 to about 2.6 x 10^5
gates: flat circuits of one- and two-qubit gates, and doubling chains of nested
to_gate() blocks (each block calls the block below it twice, so a chain of depth
d holds 2^d gates in d definitions). With --baseline DIR a second build (a
directory holding a built ZentrixLib module) runs beside the one this script
imports.

Each write runs in a subprocess of its own (a fresh interpreter importing one
module); rounds alternate the builds and which goes first, so that both see the
same machine load. The table shows the median, least and greatest of the rounds
(process time of the write alone) and the length of the text. Run by hand, pinned
to one free core:

    taskset -c 1 python3 benchmarks/qasm_writer_benchmark.py [--baseline DIR] [rounds]"""
import argparse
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


CASES = {f"flat {n:>7,} gates, {dialect}": ("flat", n, dialect) for n in FLAT_SIZES for dialect in ("qasm3", "qasm")}
CASES.update({f"chain depth {d:>2} ({2 ** d:,} gates), {dialect}": ("chain", d, dialect)
              for d in CHAIN_DEPTHS for dialect in ("qasm3", "qasm")})


def time_one_write(case):
    """In the subprocess: builds the case's circuit, writes a small circuit to pay
    first-use costs, then times one write; prints the seconds and the text's length."""
    import ZentrixLib as zl

    shape, size, dialect = CASES[case]
    circuit = flat_circuit(zl, size) if shape == "flat" else doubling_chain(zl, size)
    getattr(flat_circuit(zl, 10), dialect)()
    start = time.process_time()
    text = getattr(circuit, dialect)()
    print(time.process_time() - start, len(text))


def measure(case, module_dir):
    return measure_in_subprocess(__file__, "--time-one-write", case, module_dir)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rounds", nargs="?", type=int, default=5)
    parser.add_argument("--baseline", help="directory holding the baseline ZentrixLib module")
    parser.add_argument("--time-one-write", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.time_one_write:
        time_one_write(args.time_one_write)
        return
    builds = builds_to_compare(args.baseline)
    # Texts may differ between builds (names, definitions): every write is its own key.
    seconds, _ = alternate_rounds(CASES, builds, args.rounds, measure, same_circuit=lambda case: object())
    print_rounds(CASES, builds, seconds, args.rounds, "process seconds", 4, 40)


if __name__ == "__main__":
    main()
