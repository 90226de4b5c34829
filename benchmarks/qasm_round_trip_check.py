"""Writes random circuits (the generator of tests/python/random_round_trip_circuits.py) with
qasm3() and qasm(), reads each text back with our readers and compares the runs with the runs of
the circuits themselves. Prints, per dialect and reader, how many read back right, read back as
another circuit, or were refused (with the error), and which of the known causes the failing
circuits hold ("no known cause" lists their seeds). What the module prints while it reads
(reader reports, warnings) is dropped. Run by hand:

    PYTHONPATH=build/dev python3 benchmarks/qasm_round_trip_check.py [--count 3000] [--first 0]

Reproduce one circuit with random_case(seed) from that module."""
import argparse
import contextlib
import os
import sys
import time
from collections import Counter, defaultdict

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))

import ZentrixLib as zl  # noqa: E402
from random_round_trip_circuits import CAUSES, DIALECTS, random_case, round_trip  # noqa: E402

SEEDS_SHOWN = 12


@contextlib.contextmanager
def module_output_dropped():
    """Points file descriptors 1 and 2 at /dev/null; yields a stream on the former standard error."""
    sys.stdout.flush()
    sys.stderr.flush()
    saved = [os.dup(1), os.dup(2)]
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.dup2(null, 2)
    os.close(null)
    progress = os.fdopen(os.dup(saved[1]), "w", buffering=1)
    try:
        yield progress
    finally:
        progress.close()
        sys.stdout.flush()
        sys.stderr.flush()
        for fd, old in zip((1, 2), saved):
            os.dup2(old, fd)
            os.close(old)


class Tally:
    def __init__(self):
        self.verdicts = defaultdict(Counter)  # route: verdict: count
        self.failures = defaultdict(Counter)  # route: failure: count
        self.held = defaultdict(Counter)  # (route, failure): cause, or "no known cause": failing cases holding it
        self.unexplained = defaultdict(list)  # route: [(seed, failure)]
        self.holding = Counter()  # cause: cases holding it
        self.measuring = 0
        self.unbuilt = []

    def add(self, seed, case, outcome):
        route = f"{outcome.dialect}, {outcome.reader}"
        self.verdicts[route][outcome.verdict] += 1
        if outcome.verdict == "right":
            return
        failure = outcome.verdict + (f" ({outcome.detail})" if outcome.verdict != "another circuit" else "")
        causes = case.causes_in(outcome.dialect)
        self.failures[route][failure] += 1
        self.held[route, failure].update(causes or ["no known cause"])
        if not causes:
            self.unexplained[route].append((seed, f"{outcome.verdict} ({outcome.detail})"))


def check(count, first, avoid):
    backend = zl.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    tally = Tally()
    with module_output_dropped() as progress:
        for seed in range(first, first + count):
            if (seed - first) % 250 == 0:
                print(f"seed {seed}", file=progress)
            try:
                case = random_case(seed, avoid)
            except Exception as error:  # a circuit the generator could not build: its fault
                tally.unbuilt.append((seed, f"{type(error).__name__}: {error}"))
                continue
            tally.holding.update(case.causes)
            tally.measuring += case.stochastic
            for dialect in DIALECTS:
                for outcome in round_trip(case, dialect, backend):
                    tally.add(seed, case, outcome)
    return tally


def report(tally, count, first, seconds):
    print(f"{count} random circuits (seeds {first} to {first + count - 1}), {tally.measuring} of them "
          f"measuring or resetting, in {seconds:.0f} s")
    for seed, error in tally.unbuilt:
        print(f"  not built: seed {seed}: {error}")
    for route, verdicts in sorted(tally.verdicts.items()):
        print(f"\n{route}: " + ", ".join(f"{n} {verdict}" for verdict, n in sorted(verdicts.items())))
        for failure, n in tally.failures[route].most_common():
            held = ", ".join(f"{cause} {count}" for cause, count in tally.held[route, failure].most_common())
            print(f"  {n:5d} {failure}\n          held by the failing cases: {held}")
        for seed, failure in tally.unexplained[route][:SEEDS_SHOWN]:
            print(f"        no known cause: seed {seed}: {failure}")
    print("\nKnown causes (the cases holding each; a case may hold several):")
    for cause, (text, dialects) in CAUSES.items():
        print(f"  {cause}: {text} ({', '.join(dialects)}): {tally.holding[cause]} cases")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=3000, help="how many circuits (default 3000)")
    parser.add_argument("--first", type=int, default=0, help="the first seed (default 0)")
    parser.add_argument("--avoid", default="", help="known causes not to draw, comma-separated (other circuits than "
                        "the seeds' without it; 'all' for every one): then what fails has a cause not yet known")
    arguments = parser.parse_args()
    avoid = list(CAUSES) if arguments.avoid == "all" else [cause for cause in arguments.avoid.split(",") if cause]
    unknown = set(avoid) - set(CAUSES)
    if unknown:
        parser.error(f"no such cause: {', '.join(sorted(unknown))}")
    start = time.perf_counter()
    tally = check(arguments.count, arguments.first, avoid)
    report(tally, arguments.count, arguments.first, time.perf_counter() - start)


if __name__ == "__main__":
    main()
