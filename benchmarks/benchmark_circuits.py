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


def graph_state_ops(n, seed):
    """H on every qubit, then CZ on the n edges of a random graph (mostly distant pairs)."""
    rng = random.Random(seed)
    pairs = [(a, b) for a in range(n) for b in range(a + 1, n)]
    return [("h", (q,)) for q in range(n)] + [("cz", pair) for pair in rng.sample(pairs, n)]


def random_regular_edges(n, degree, seed):
    """The edges (a < b, sorted) of a random simple degree-regular graph on n vertices: stubs
    paired at random, drawn again until no pair is a loop or repeats (seeded, no networkx)."""
    if n * degree % 2 or degree >= n:
        raise ValueError(f"no {degree}-regular graph on {n} vertices")
    rng = random.Random(seed)
    while True:
        stubs = [v for v in range(n) for _ in range(degree)]
        rng.shuffle(stubs)
        edges = {tuple(sorted(stubs[i:i + 2])) for i in range(0, len(stubs), 2)}
        if len(edges) == len(stubs) // 2 and all(a != b for a, b in edges):
            return sorted(edges)


def regular_graph_state_qasm(n, seed, degree=3):
    """OpenQASM 2 text of a benchmark graph state: H on every qubit, CZ on the edges of a random
    degree-regular graph in sorted order, every qubit measured; both libraries read this text."""
    lines = ["OPENQASM 2.0;", 'include "qelib1.inc";', f"qreg q[{n}];", f"creg c[{n}];"]
    lines += [f"h q[{q}];" for q in range(n)]
    lines += [f"cz q[{a}],q[{b}];" for a, b in random_regular_edges(n, degree, seed)]
    lines += [f"measure q[{q}] -> c[{q}];" for q in range(n)]
    return "\n".join(lines) + "\n"


def qaoa_ops(n, rounds, seed):
    """QAOA-like: a ZZ term on every pair (all to all), then an X mixer, per round."""
    rng = random.Random(seed)
    ops = [("h", (q,)) for q in range(n)]
    for _ in range(rounds):
        gamma, beta = rng.uniform(0, math.pi), rng.uniform(0, math.pi)
        for a in range(n):
            for b in range(a + 1, n):
                ops.append(("rzz", (gamma * rng.uniform(0.5, 1.5), a, b)))
        ops += [("rx", (2 * beta, q)) for q in range(n)]
    return ops


def phase_estimation_ops(n, phase=1 / 3):
    """Phase estimation of a phase that n - 1 counting qubits cannot hold exactly: the last
    qubit holds the eigenstate |1> of P(2 pi phase), the inverse QFT ends the circuit."""
    t, target = n - 1, n - 1
    ops = [("x", (target,))] + [("h", (q,)) for q in range(t)]
    for k in range(t):
        ops.append(("cp", (2 * math.pi * math.fmod(phase * 2 ** k, 1.0), k, target)))
    for q in range(t // 2):
        ops.append(("swap", (q, t - 1 - q)))
    for j in range(t):
        for m in range(j):
            ops.append(("cp", (-math.pi / 2 ** (j - m), m, j)))
        ops.append(("h", (j,)))
    return ops


def grover_ops(n, iterations=None, marked=None):
    """Grover search for one marked string (default alternating bits), phase oracle and
    diffusion each one multi-controlled phase; the optimal iteration count by default."""
    marked = marked if marked is not None else int("10" * n, 2) >> n
    iterations = iterations if iterations is not None else int(math.pi / 4 * math.sqrt(2 ** n))
    everyone = list(range(n))
    flip_zeros = [("x", (q,)) for q in everyone if not marked >> q & 1]
    ops = [("h", (q,)) for q in everyone]
    for _ in range(iterations):
        ops += flip_zeros + [("mcp", (math.pi, everyone[:-1], n - 1))] + flip_zeros
        ops += [("h", (q,)) for q in everyone] + [("x", (q,)) for q in everyone]
        ops += [("mcp", (math.pi, everyone[:-1], n - 1))]
        ops += [("x", (q,)) for q in everyone] + [("h", (q,)) for q in everyone]
    return ops


def make_qasm(spec):
    """The OpenQASM text of a case built from text (None for the others)."""
    if spec["kind"] == "graph-regular":
        return regular_graph_state_qasm(spec["n"], spec["seed"])
    return None


def make_ops(spec):
    kind, n = spec["kind"], spec["n"]
    if kind == "ghz":
        return ghz_ops(n)
    if kind == "qft":
        return qft_ops(n)
    if kind == "graph":
        return graph_state_ops(n, spec.get("seed", 7))
    if kind == "qaoa":
        return qaoa_ops(n, spec.get("rounds", 2), spec.get("seed", 7))
    if kind == "qpe":
        return phase_estimation_ops(n)
    if kind == "grover":
        return grover_ops(n, spec.get("iterations"))
    return brickwork_ops(n, spec["depth"], spec.get("seed", 7))
