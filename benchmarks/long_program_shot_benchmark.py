"""What the later shots of a long OpenQASM program cost against its first: programs
that read a measured value (so they run shot by shot from their file) with thousands
of gate lines, run by BackendV2.run on the calling thread (max_threads=1). For each
program and length it prints the CPU time of 1 shot, the mean CPU time of each
further shot at several shot counts, and that mean over the first shot's time: a
ratio that grows with the length shows a later shot looking up or comparing more
than its own work.

    python3 benchmarks/long_program_shot_benchmark.py [shots,...] [lines,...]
    python3 benchmarks/long_program_shot_benchmark.py --with-aer [--aer-method M] [shots] [lines,...]

--with-aer instead prints the shot rate of each program at the given shot count
(default 1,000), ours against Qiskit Aer running the same text read by
qiskit.qasm3.loads, one thread each (wall time), with Aer's matrix_product_state
method or, with --aer-method statevector, its statevector method.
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


def shot_rates_against_aer(backend, shots, lengths, method):
    import qiskit.qasm3
    from qiskit_aer import AerSimulator

    aer = AerSimulator(method=method, max_parallel_threads=1)
    print(f"shots/s at {shots} shots, one thread each, Aer's {method} method, "
          f"load average {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory() as folder:
        # Aer's importer reads neither this program's own gates nor its doubling chains quickly.
        for name in ("x lines after the read", "h, cx lines after the read", "x lines before the read"):
            for lines in lengths:
                text = PROGRAMS[name](lines)
                path = pathlib.Path(folder) / "program.qasm"
                path.write_text(text)
                start = time.perf_counter()
                backend.run(str(path), shots=shots, max_threads=1).result()
                ours = shots / (time.perf_counter() - start)
                circuit = qiskit.qasm3.loads(text)
                start = time.perf_counter()
                aer.run(circuit, shots=shots).result()
                theirs = shots / (time.perf_counter() - start)
                print(f"{name:28s} {lines:6d} ours {ours:9.0f}  Aer {theirs:9.0f}  ours / Aer {ours / theirs:5.2f}",
                      flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--with-aer", action="store_true")
    parser.add_argument("--aer-method", choices=["matrix_product_state", "statevector"], default="matrix_product_state")
    parser.add_argument("shots", nargs="?")
    parser.add_argument("lines", nargs="?", default="1024,4096,16384")
    args = parser.parse_args()
    lengths = [int(n) for n in args.lines.split(",")]
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix")
    if args.with_aer:
        shot_rates_against_aer(backend, int(args.shots or 1000), lengths, args.aer_method)
        return
    shot_counts = [int(s) for s in (args.shots or "2,10,100,1000").split(",")]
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
