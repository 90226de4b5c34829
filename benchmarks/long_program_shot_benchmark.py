"""What the later shots of a long OpenQASM program cost against its first: programs
that read a measured value (so they run shot by shot from their file) with thousands
of gate lines, run by BackendV2.run on the calling thread (max_threads=1). For each
program and length it prints the CPU time of 1 shot, the mean CPU time of each
further shot at several shot counts, and that mean over the first shot's time: a
ratio that grows with the length shows a later shot looking up or comparing more
than its own work.

    python3 benchmarks/long_program_shot_benchmark.py [shots,...] [lines,...]
"""
import argparse
import os
import pathlib
import tempfile
import time

import ZentrixLib as zl

HEAD = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit c;\nbit[2] out;\n'
READ = "c = measure q[0];\nif (c) { x q[1]; }\n"
END = "out = measure q;\n"


def chain(lines):
    """A program's own gate of `lines` x gates, made by doubling from one, called once after the read."""
    depth = max(lines.bit_length() - 1, 0)
    text = "gate g0 a { x a; }\n" + "".join(f"gate g{k} a {{ g{k - 1} a; g{k - 1} a; }}\n" for k in range(1, depth + 1))
    return HEAD + text + READ + f"g{depth} q[0];\n" + END


PROGRAMS = {
    "x lines after the read": lambda n: HEAD + READ + "x q[0];\n" * n + END,
    "h, cx lines after the read": lambda n: HEAD + READ + "h q[0];\ncx q[0], q[1];\n" * (n // 2) + END,
    "x lines before the read": lambda n: HEAD + "x q[0];\n" * n + READ + END,
    "user-gate chain": chain,
}


def cpu_seconds(backend, path, shots):
    start = time.process_time()
    job = backend.run(str(path), shots=shots, max_threads=1)
    assert sum(job.result().get_counts().values()) == shots
    return time.process_time() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shots", nargs="?", default="2,10,100,1000")
    parser.add_argument("lines", nargs="?", default="1024,4096,16384")
    args = parser.parse_args()
    shot_counts = [int(s) for s in args.shots.split(",")]
    lengths = [int(n) for n in args.lines.split(",")]
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    print(f"CPU seconds, one thread, load average {os.getloadavg()[0]:.1f}")
    print(f"{'program':28s} {'lines':>6s} {'1 shot':>8s}  " +
          "  ".join(f"{f'further ({s})':>15s} {'ratio':>5s}" for s in shot_counts))
    with tempfile.TemporaryDirectory() as folder:
        for name, make in PROGRAMS.items():
            for lines in lengths:
                path = pathlib.Path(folder) / "program.qasm"
                path.write_text(make(lines))
                first = min(cpu_seconds(backend, path, 1) for _ in range(3))
                cells = []
                for shots in shot_counts:
                    further = max(cpu_seconds(backend, path, shots) - first, 0.0) / (shots - 1)
                    cells.append(f"{further:15.5f} {further / first:5.2f}")
                print(f"{name:28s} {lines:6d} {first:8.4f}  " + "  ".join(cells), flush=True)


if __name__ == "__main__":
    main()
