"""Time to load an OpenQASM 3 loop that fills an array element by element,
`a[i] = i` for n elements, through the module on the path. Prints the least of
`rounds` loads for each n and the time per element, so that growth in n shows.

    taskset -c 1 python3 benchmarks/openqasm3_array_fill_benchmark.py [rounds] [n ...]
"""
import sys
import time

import ZentrixLib as zl

PROGRAM = "qubit q;\narray[int[32], {n}] a;\nfor int i in [0:{last}] {{ a[i] = i; }}\n"


def least_load_seconds(n, rounds):
    text = PROGRAM.format(n=n, last=n - 1)
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        zl.OpenQASM().loads(text)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    sizes = [int(n) for n in sys.argv[2:]] or [10 ** 4, 2 * 10 ** 4, 5 * 10 ** 4, 10 ** 5, 2 * 10 ** 5]
    for n in sizes:
        seconds = least_load_seconds(n, rounds)
        print(f"n = {n:>7}: {seconds:.4f} s, {seconds / n * 1e9:.0f} ns per element")


if __name__ == "__main__":
    main()
