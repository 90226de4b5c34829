"""The circuits both benchmark scripts time, as lists of (gate method, arguments)
that build the same circuit on ZentrixLib and on Qiskit (the method names agree)."""
import math
import random

# Bond cap and truncation handed to Aer where a case sets a cap. Our engine
# drops every singular value whose square is at most 1e-8; Aer drops the
# smallest values whose squares sum to less than its threshold.
AER_TRUNCATION_THRESHOLD = 1e-8


def ghz_ops(n):
    return [("h", (0,))] + [("cx", (q, q + 1)) for q in range(n - 1)]


def qft_ops(n):
    ops = [("x", (q,)) for q in range(0, n, 3)]
    for target in range(n):
        ops.append(("h", (target,)))
        for control in range(target + 1, n):
            ops.append(("cp", (math.pi / 2 ** (control - target), control, target)))
    for q in range(n // 2):
        ops.append(("swap", (q, n - 1 - q)))
    return ops


def brickwork_ops(n, depth, seed):
    rng = random.Random(seed)
    ops = []
    for layer in range(depth):
        for q in range(n):
            ops.append(("ry", (rng.uniform(0, math.pi), q)))
            ops.append(("rz", (rng.uniform(0, 2 * math.pi), q)))
        for q in range(layer % 2, n - 1, 2):
            ops.append(("cx", (q, q + 1)))
    return ops


def make_ops(spec):
    kind, n = spec["kind"], spec["n"]
    if kind == "ghz":
        return ghz_ops(n)
    if kind == "qft":
        return qft_ops(n)
    return brickwork_ops(n, spec["depth"], spec.get("seed", 7))
