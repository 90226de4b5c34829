"""Time and peak memory to load an OpenQASM 3 for loop that unrolls into the
circuit: 10^5 and 10^4 passes of an rz and a cx. Each case runs in its own
process, so that its peak resident size is its own."""
import resource
import subprocess
import sys
import time

PROGRAM = ('OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\n'
           "for uint i in [0:{last}] {{ rz(i * 0.001) q[0]; cx q[0], q[1]; }}\n")


def measure(passes):
    import ZentrixLib as zl

    text = PROGRAM.format(last=passes - 1)
    start = time.perf_counter()
    zl.OpenQASM().loads(text)
    seconds = time.perf_counter() - start
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"{passes} passes: {seconds:.3f} s, peak {peak_mb:.0f} MB")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--case":
        measure(int(sys.argv[2]))
        return
    for passes in (10 ** 5, 10 ** 4):
        subprocess.run([sys.executable, __file__, "--case", str(passes)], check=True)


if __name__ == "__main__":
    main()
