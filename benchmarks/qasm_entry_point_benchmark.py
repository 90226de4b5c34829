"""Time to load 10^5 gate statements (the program of openqasm3_load_benchmark.py,
and the same statements written as OpenQASM 2) through each entry point that
reads them: QuantumCircuit.from_qasm_str and the dialect's own reader
(OpenQASM.loads, qasm2.loads). With --baseline DIR a second build (a directory
holding a built ZentrixLib module) runs beside the one this script imports.

Each load runs in a subprocess of its own (a fresh interpreter importing one
module); rounds alternate the builds and which goes first, so that both see
the same machine load. The table shows the median, least and greatest of the
rounds. Run by hand, pinned to one free core:

    taskset -c 1 python3 benchmarks/qasm_entry_point_benchmark.py [--baseline DIR] [rounds]"""
import argparse
import time

from openqasm3_load_benchmark import program as openqasm3_program
from qasm2_load_benchmark import program as qasm2_program
from side_by_side import alternate_rounds, builds_to_compare, measure_in_subprocess, print_rounds

OPENQASM3_WARM_UP = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit q;\nh q;\n'
QASM2_WARM_UP = 'OPENQASM 2.0;\ninclude "qelib1.inc";\nqreg q[1];\nh q[0];\n'
# case: (program maker, how the module loads a text)
CASES = {
    "OpenQASM 3, from_qasm_str": (openqasm3_program, lambda zl, text: zl.QuantumCircuit.from_qasm_str(text)),
    "OpenQASM 3, OpenQASM.loads": (openqasm3_program, lambda zl, text: zl.OpenQASM().loads(text)),
    "OpenQASM 2, from_qasm_str": (qasm2_program, lambda zl, text: zl.QuantumCircuit.from_qasm_str(text)),
    "OpenQASM 2, qasm2.loads": (qasm2_program, lambda zl, text: zl.qasm2().loads(text)),
}


def time_one_load(case):
    """In the subprocess: one load of the case, after a small one that pays the
    module's first-use costs; prints the seconds and the circuit's size on the
    last line (an entry point may print a diagnostic before)."""
    import ZentrixLib as zl

    make, load = CASES[case]
    text = make()
    load(zl, OPENQASM3_WARM_UP if case.startswith("OpenQASM 3") else QASM2_WARM_UP)
    start = time.perf_counter()
    circuit = load(zl, text)
    print(time.perf_counter() - start, circuit.size())


def measure(case, module_dir):
    return measure_in_subprocess(__file__, "--time-one-load", case, module_dir)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rounds", nargs="?", type=int, default=5)
    parser.add_argument("--baseline", help="directory holding the baseline ZentrixLib module")
    parser.add_argument("--time-one-load", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.time_one_load:
        time_one_load(args.time_one_load)
        return
    builds = builds_to_compare(args.baseline)
    # Every build must make the same circuit of a dialect's program for the timing to compare.
    seconds, _ = alternate_rounds(CASES, builds, args.rounds, measure, same_circuit=lambda case: case[:10])
    print_rounds(CASES, builds, seconds, args.rounds, "in seconds", 3, 28)


if __name__ == "__main__":
    main()
