"""Rounds of loads that alternate two builds (and which goes first), so that both
see the same machine load, and the cell each case and build gets in a table."""
import os
import statistics
import subprocess
import sys
import time


def builds_to_compare(baselines):
    """The module this interpreter imports ("this") and the baseline builds'
    directories given: one (a path) is "baseline", several (a list) "baseline 1",
    "baseline 2", ... in their order."""
    import ZentrixLib

    builds = {"this": os.path.dirname(os.path.abspath(ZentrixLib.__file__))}
    given = [baselines] if isinstance(baselines, str) else [path for path in baselines or [] if path]
    for k, path in enumerate(given):
        builds["baseline" if len(given) == 1 else f"baseline {k + 1}"] = os.path.abspath(path)
    return builds


def measure_in_subprocess(script, option, case, module_dir):
    """Runs `script option case` in a fresh interpreter that imports the module in
    module_dir; the last line it prints holds the seconds and the size."""
    env = dict(os.environ, PYTHONPATH=module_dir + os.pathsep + os.path.dirname(os.path.abspath(script)))
    out = subprocess.run([sys.executable, os.path.abspath(script), option, case], env=env, check=True,
                         capture_output=True, text=True).stdout.splitlines()[-1].split()
    return float(out[0]), int(out[1])


def print_rounds(cases, builds, seconds, rounds, what, digits, width):
    """One line per case: each build's spread, and each baseline's time over this one's."""
    print(f"{rounds} rounds, median [least, greatest] {what}; "
          f"load average {os.getloadavg()[0]:.1f}, {time.strftime('%Y-%m-%d %H:%M')}")
    baselines = [name for name in builds if name != "this"]
    if len(baselines) > 1:
        for name in baselines:
            print(f"{name}: {builds[name]}")
    for case in cases:
        line = f"{case:{width}s} " + "   ".join(f"{name} {spread(seconds[case, name], digits)}" for name in builds)
        for name in baselines:
            line += f"   {name}/this {round_ratios(seconds[case, name], seconds[case, 'this'])}"
        print(line)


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
