"""Rounds of loads that alternate two builds (and which goes first), so that both
see the same machine load, and the cell each case and build gets in a table."""
import statistics


def alternate_rounds(cases, builds, rounds, measure, same_circuit=lambda case: case):
    """measure(case, build) gives (seconds, circuit size) of one load. Returns the
    seconds of every round by (case, build name). Loads that same_circuit maps to
    one key must make circuits of one size, for their times to compare."""
    seconds = {(case, name): [] for case in cases for name in builds}
    sizes = {}
    for r in range(rounds):
        order = list(builds) if r % 2 == 0 else list(reversed(builds))
        for case in cases:
            for name in order:
                elapsed, size = measure(case, builds[name])
                seconds[case, name].append(elapsed)
                assert sizes.setdefault(same_circuit(case), size) == size, (case, name, size)
    return seconds, sizes


def spread(values, digits):
    """The median, least and greatest of values."""
    return f"{statistics.median(values):.{digits}f} [{min(values):.{digits}f}, {max(values):.{digits}f}]"


def round_ratios(baseline, this):
    """Median of the rounds' own ratios, and their range."""
    rounds = [b / t for b, t in zip(baseline, this)]
    return f"{statistics.median(rounds):.2f} ({min(rounds):.2f}-{max(rounds):.2f})"
