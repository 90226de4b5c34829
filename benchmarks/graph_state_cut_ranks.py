"""Replays the chain order of a graph-state benchmark instance (H on every qubit, CZ on the
edges of a random 3-regular graph, benchmark_circuits.regular_graph_state_qasm) under
several ordering rules, from the qubit maps alone, and prints per gate how entangled the
chain's cuts become and what a bond cap throws away.

    python3 benchmarks/graph_state_cut_ranks.py 32:2 [48:1 ...] [--cap 256] [--per-gate]

The state after any set of CZ edges on |+>^n is the graph state of those edges, and across
a cut of the chain it has 2^r equal Schmidt values, r the rank over GF(2) of the edges
crossing the cut (its bi-adjacency matrix). A cap of 2^k keeps 2^k of them, so the first
cut over the cap throws away 1 - 2^(k - r) of the weight (later truncations act on a state
that is no longer a graph state: the model counts them as cuts over the cap).

Rules (a distant gate moves one of its qubits next to the other, SWAP by SWAP):
  written/met      the qubits in their written order; the qubit whose move leaves the pairs
                   met so far nearer moves, on a tie the one that leaves fewer out of order
  written/left     the written order; the higher qubit always moves down (a fixed swap
                   direction, as Aer's default mps_swap_direction "mps_swap_left" names)
  layout/met       the starting order the engine now takes (reverse Cuthill-McKee from the
                   best start, then single-qubit moves while the summed distance falls), met rule
  layout/back      the starting order, the lower qubit moves up and returns after the gate
  layout/all       the starting order, met rule with every edge counted as met from the start
                   (what the engine now does)
"""
import argparse
import math

from benchmark_circuits import random_regular_edges


def gf2_rank(rows):
    rank = 0
    rows = [r for r in rows if r]
    while rows:
        pivot = max(rows)
        top = pivot.bit_length() - 1
        rows = [r ^ pivot if (r >> top) & 1 else r for r in rows if r != pivot]
        rows = [r for r in rows if r]
        rank += 1
    return rank


def cut_ranks(order, neighbours):
    position = {q: p for p, q in enumerate(order)}
    ranks = []
    for cut in range(1, len(order)):
        rows = [sum(1 << position[b] for b in neighbours[q] if position[b] >= cut) for q in order[:cut]]
        ranks.append(gf2_rank(rows))
    return ranks


def summed_distance(order, pairs):
    position = {q: p for p, q in enumerate(order)}
    return sum(abs(position[a] - position[b]) for a, b in pairs)


def inversions(order):
    return sum(1 for i in range(len(order)) for j in range(i + 1, len(order)) if order[i] > order[j])


def starting_order(n, edges):
    """Reverse Cuthill-McKee from the start of least summed distance (each pair counted once per
    gate), then steepest descent; the written order unless that is nearer."""
    partners = {q: [] for q in range(n)}
    for a, b in sorted({tuple(sorted(edge)) for edge in edges}):
        partners[a].append(b)
        partners[b].append(a)
    best = None
    for start in range(n):
        order, seen = [start], {start}
        for q in order:
            for v in sorted((v for v in partners[q] if v not in seen), key=lambda v: len(partners[v])):
                seen.add(v)
                order.append(v)
        order += [q for q in range(n) if q not in seen]
        order.reverse()
        if best is None or summed_distance(order, edges) < summed_distance(best, edges):
            best = order
    cost = summed_distance(best, edges)
    while True:
        moves = []
        for f in range(n):
            for t in range(n):
                if f != t:
                    trial = list(best)
                    trial.insert(t, trial.pop(f))
                    moves.append((summed_distance(trial, edges), f, t, trial))
        lowest = min(moves)
        if lowest[0] >= cost:
            break
        cost, best = lowest[0], lowest[3]
    return best if cost < summed_distance(list(range(n)), edges) else list(range(n))


def replay(n, edges, order, rule, log_cap, per_gate):
    neighbours = {q: set() for q in range(n)}
    met, order = [], list(order)
    expected = rule == "all"
    if expected:
        met, rule = list(edges), "met"
    worst_rank, first_discard, swaps, over_cap = 0, None, 0, 0
    for gate, (a, b) in enumerate(edges):
        i, j = sorted((order.index(a), order.index(b)))
        before = list(order)
        if j > i + 1:
            low, high = order[i], order[j]
            up = order[:i] + order[i + 1:j] + [low, high] + order[j + 1:]
            down = order[:i] + [low, high] + order[i + 1:j] + order[j + 1:]
            if rule == "met":
                u, d = summed_distance(up, met), summed_distance(down, met)
                order = (up if inversions(up) < inversions(down) else down) if u == d else (up if u < d else down)
            elif rule == "left":
                order = down
            else:
                order = up
            swaps += j - i - 1
        neighbours[a].add(b)
        neighbours[b].add(a)
        if not expected:
            met.append((a, b))
        ranks = cut_ranks(order, neighbours)
        if rule == "back" and j > i + 1:
            order = before
            swaps += j - i - 1
            ranks = [max(x, y) for x, y in zip(ranks, cut_ranks(order, neighbours))]
        top = max(ranks)
        worst_rank = max(worst_rank, top)
        over = sum(1 for r in ranks if r > log_cap)
        over_cap += over
        discard = 1 - 2.0 ** (log_cap - top) if top > log_cap else 0.0
        if discard and first_discard is None:
            first_discard = (gate, discard)
        if per_gate:
            print(f"  gate {gate:3d} cz {a},{b}: distance {j - i}, largest cut rank {top}, cuts over cap {over}, "
                  f"discarded {discard:.3f}")
    return worst_rank, over_cap, swaps, first_discard


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("instances", nargs="+", help="n:seed")
    parser.add_argument("--cap", type=int, default=256)
    parser.add_argument("--per-gate", action="store_true", help="a line per gate")
    options = parser.parse_args()
    log_cap = int(math.log2(options.cap))
    print("instance   rule          largest rank  cut-gates over cap  exchanges  first discard (gate: weight)")
    for item in options.instances:
        n, seed = map(int, item.split(":"))
        edges = random_regular_edges(n, 3, seed)
        layout = starting_order(n, edges)
        for name, order, rule in (("written/met", range(n), "met"), ("written/left", range(n), "left"),
                                  ("layout/met", layout, "met"), ("layout/back", layout, "back"),
                                  ("layout/all", layout, "all")):
            if options.per_gate:
                print(f"{n} seed {seed}, {name}:")
            rank, over, swaps, first = replay(n, edges, order, rule, log_cap, options.per_gate)
            shown = f"{first[0]}: {first[1]:.3f}" if first else "-"
            print(f"{n:2d} seed {seed}  {name:12s}  {rank:12d}  {over:18d}  {swaps:9d}  {shown}", flush=True)


if __name__ == "__main__":
    main()
