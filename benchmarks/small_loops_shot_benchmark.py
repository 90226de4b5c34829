"""What programs of many small for loops cost shot by shot: programs that read a
measured value (so they run shot by shot from their file) holding N loops of three
passes each, run by BackendV2.run on the calling thread (max_threads=1). For each
number of loops and of shots it prints the process time of a run (the median of
several, in a child process pinned to one core), over rounds that alternate with a
baseline build's module when one is given.

    python3 benchmarks/small_loops_shot_benchmark.py [--loops 200,2000,20000] [--shots 1,20,1000]
        [--baseline OTHER_BUILD_DIR] [--rounds 6] [--core N]

Sizes of more than --most-passes loop passes in all are left out (minutes a round).
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile

from side_by_side import alternate_rounds, builds_to_compare, print_rounds

HEAD = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit c;\nbit[2] out;\n'
READ = "c = measure q[0];\nif (c) { x q[1]; }\n"
LOOP = "for int i in [0:2] { x q[0]; }\n"
END = "out = measure q;\n"

# Runs argv[1] for argv[2] shots argv[3] times after one run to warm up, and prints the
# median process time of a run and the shots.
_CHILD = """
import statistics, sys, time
import ZentrixLib as zl
backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
path, shots, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def run():
    start = time.process_time()
    counts = backend.run(path, shots=shots, max_threads=1).result().get_counts()
    assert sum(counts.values()) == shots
    return time.process_time() - start
run()
print(statistics.median(run() for _ in range(repeats)), shots)
"""


def program(loops):
    return HEAD + READ + LOOP * loops + END


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--loops", default="200,2000,20000")
    parser.add_argument("--shots", default="1,20,1000")
    parser.add_argument("--baseline", help="another build's module folder, run side by side")
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--most-passes", type=int, default=6_000_000)
    args = parser.parse_args()
    builds = builds_to_compare(args.baseline)
    with tempfile.TemporaryDirectory() as folder:
        paths, cases = {}, []
        for loops in map(int, args.loops.split(",")):
            paths[loops] = pathlib.Path(folder) / f"loops_{loops}.qasm"
            paths[loops].write_text(program(loops))
            cases += [f"{loops} loops {shots} shots" for shots in map(int, args.shots.split(","))
                      if 3 * loops * shots <= args.most_passes]

        def measure(case, module_dir):
            loops, _, shots, _ = case.split()
            # About a second of runs for each measurement, at least three.
            repeats = max(3, min(20, 2_000_000 // (int(loops) * int(shots))))
            environment = dict(os.environ, PYTHONPATH=module_dir, OMP_NUM_THREADS="1")
            out = subprocess.run(["taskset", "-c", str(args.core), sys.executable, "-c", _CHILD, str(paths[int(loops)]),
                                  shots, str(repeats)], env=environment, check=True, capture_output=True,
                                 text=True).stdout.splitlines()[-1].split()
            return float(out[0]), int(out[1])

        seconds, _ = alternate_rounds(cases, builds, args.rounds, measure)
        print(f"process time of a run (s), pinned to core {args.core}")
        print_rounds(cases, builds, seconds, args.rounds, "s", 4, 24)


if __name__ == "__main__":
    main()
