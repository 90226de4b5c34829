"""What programs of many small for loops cost shot by shot: programs that read a
measured value (so they run shot by shot from their file) holding N loops of three
passes each, run by BackendV2.run on the calling thread (max_threads=1). For each
number of loops and of shots it prints the process time of a run, the median of
several, each in a child process pinned to one core.

    python3 benchmarks/small_loops_shot_benchmark.py [--loops 200,2000,20000] [--shots 1,20,1000]
    python3 benchmarks/small_loops_shot_benchmark.py --against OTHER_BUILD_DIR [--rounds 6]

--against runs the same programs side by side on another build's module (the folder
that holds it, such as another worktree's build/dev), rounds alternating between the
two, and prints each build's median and their ratio (this build over the other), with
the range of the ratios of single rounds.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

HEAD = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit c;\nbit[2] out;\n'
READ = "c = measure q[0];\nif (c) { x q[1]; }\n"
LOOP = "for int i in [0:2] { x q[0]; }\n"
END = "out = measure q;\n"

# Runs argv[1] for argv[2] shots argv[3] times after one run to warm up, and prints the
# median process time of a run.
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
print(statistics.median(run() for _ in range(repeats)))
"""


def program(loops):
    return HEAD + READ + LOOP * loops + END


def timed(build, path, shots, core, repeats):
    environment = dict(os.environ, PYTHONPATH=build, OMP_NUM_THREADS="1")
    child = subprocess.run(["taskset", "-c", str(core), sys.executable, "-c", _CHILD, str(path), str(shots),
                            str(repeats)], env=environment, capture_output=True, text=True, check=True)
    return float(child.stdout.strip().splitlines()[-1])


def repeats_for(loops, shots):
    # About a second of runs for each measurement, at least three.
    return max(3, min(20, 2_000_000 // max(loops * shots, 1)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--loops", default="200,2000,20000")
    parser.add_argument("--shots", default="1,20,1000")
    parser.add_argument("--against", help="another build's module folder, run side by side")
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    # Sizes whose runs would take minutes are left out.
    parser.add_argument("--most-passes", type=int, default=2_000_000 * 3)
    args = parser.parse_args()
    ours = str(pathlib.Path(__file__).resolve().parents[1] / "build" / "dev")
    ours = os.environ.get("ZENTRIX_BUILD", ours)
    builds = [ours] + ([args.against] if args.against else [])
    print(f"process time of a run (s), median; pinned to core {args.core}; load average {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory() as folder:
        for loops in map(int, args.loops.split(",")):
            path = pathlib.Path(folder) / f"loops_{loops}.qasm"
            path.write_text(program(loops))
            for shots in map(int, args.shots.split(",")):
                if 3 * loops * shots > args.most_passes:
                    continue
                repeats = repeats_for(loops, shots)
                rounds = args.rounds if args.against else 1
                times = {build: [] for build in builds}
                for k in range(rounds):
                    # Alternate which build goes first, so that neither always meets a warmer machine.
                    for build in builds if k % 2 == 0 else reversed(builds):
                        times[build].append(timed(build, path, shots, args.core, repeats))
                line = f"{loops:6d} loops {shots:5d} shots  this {statistics.median(times[ours]):8.4f}"
                if args.against:
                    ratios = [a / b for a, b in zip(times[ours], times[args.against])]
                    other = statistics.median(times[args.against])
                    line += (f"  other {other:8.4f}  this / other {statistics.median(times[ours]) / other:5.3f}"
                             f"  (rounds {min(ratios):5.3f} to {max(ratios):5.3f})")
                print(line, flush=True)


if __name__ == "__main__":
    main()
