"""Statistics, timing, clear and remove_final_measurements, seen from Python."""

import random
from collections import Counter

import pytest

import ZentrixLib as zl


def test_empty_circuit():
    qc = zl.QuantumCircuit(3, 2)
    assert (qc.size(), qc.depth(), qc.width(), qc.count_ops()) == (0, 0, 5, {})
    assert (qc.num_connected_components(), qc.num_nonlocal_gates(), qc.GetCircuitComplexity()) == (0, 0, 0)
    assert (qc.qubit_start_time(0), qc.qubit_duration(0)) == (-1.0, 0.0)
    assert (qc.num_unitary_factors(), qc.num_tensor_factors(), qc.qubit_end_time()) == (0, 0, 0)


@pytest.mark.parametrize(
    "build, depth",
    [
        # A barrier lifts every qubit to the deepest one (common SDKs would give 2).
        (lambda qc: (qc.h(0), qc.h(0), qc.barrier([1]), qc.x(1)), 3),
        (lambda qc: (qc.h(0), qc.cx(0, 1)), 2),
        # A two-qubit gate adds one to each of its qubits without levelling them first (common SDKs: 3).
        (lambda qc: (qc.h(0), qc.cx(0, 1), qc.h(1)), 2),
        # Measurements and resets count like gates.
        (lambda qc: (qc.measure(0, 0), qc.reset(0), qc.measure(0, 1)), 3),
    ],
)
def test_depth_counts_each_qubit_on_its_own(build, depth):
    qc = zl.QuantumCircuit(2, 2)
    build(qc)
    assert qc.depth() == depth


def test_bell_circuit_statistics():
    qc = zl.QuantumCircuit(2, 2)
    qc.h(0)
    qc.cx(0, 1)
    qc.measure(0, 0)
    qc.measure(1, 1)
    ops = qc.count_ops()
    assert list(ops.items()) == [("cx", 1), ("h", 1), ("measure", 2)]
    assert (qc.size(), qc.num_connected_components(), qc.num_nonlocal_gates()) == (4, 3, 1)
    assert qc.GetCircuitComplexity() == 5 * 1 + 7 * (1 + 1)
    qc.reset(0)
    assert qc.GetCircuitComplexity() == 19 + 5 * (2 + 1)
    assert qc.num_connected_components(unitary_only=True) == 4


def test_barriers_are_counted_by_name_but_not_in_size():
    qc = zl.QuantumCircuit(3, 0)
    qc.barrier()
    assert (qc.count_ops(), qc.size(), qc.num_connected_components()) == ({"barrier": 3}, 0, 3)


def test_blocks_are_looked_through():
    twice = zl.QuantumCircuit(1, 0, name="twice")
    twice.h(0)
    twice.h(0)
    qc = zl.QuantumCircuit(2, 0)
    qc.append(twice, [1])
    assert (qc.size(), qc.count_ops(), qc.depth()) == (2, {"h": 2}, 2)


def test_count_ops_key_order_is_byte_order():
    qc = zl.QuantumCircuit(3, 1)
    qc.x(0)
    qc.measure(1, 0)
    qc.reset(2)
    qc.h(1)
    qc.barrier([0])
    qc.cx(2, 0)
    qc.i(1)
    qc.sxdg(2)
    qc.sx(2)
    qc.s(0)
    expected = sorted(["x", "measure", "reset", "h", "barrier", "cx", "i", "sxdg", "sx", "s"])
    assert expected[-4:] == ["s", "sx", "sxdg", "x"]  # a prefix comes before the longer names
    assert list(qc.count_ops()) == expected


def test_timing_of_a_circuit_that_never_ran():
    qc = zl.QuantumCircuit(3, 0)
    qc.h(0)
    qc.cx(0, 1)
    qc.delay(100, 2)
    for qubit in (0, 1, 2, 7):
        assert (qc.qubit_start_time(qubit), qc.qubit_duration(qubit)) == (-1.0, 0.0)
    with pytest.raises(TypeError):
        qc.qubit_start_time(qubit=0)
    with pytest.raises(TypeError):
        qc.qubit_duration(qubit=0)
    with pytest.raises(TypeError):
        qc.qubit_end_time(0)


def test_names_counter_and_prefix():
    qc = zl.QuantumCircuit(1, 0)
    assert qc.cls_prefix() == "circuit_"
    before = qc.cls_instances()
    zl.QuantumCircuit(1, 0)
    zl.QuantumCircuit(1, 0, name="named")
    assert qc.cls_instances() - before == 1


def test_clear_keeps_the_width_and_stales_the_gates():
    qc = zl.QuantumCircuit(3, 2)
    kept = qc.h(0)
    kept.c_if(1, 1)
    qc.cx(0, 1)
    qc.clear()
    assert (qc.size(), qc.width(), qc.count_ops()) == (0, 5, {})
    kept.c_if(0, 1)  # no crash and, below, no effect
    with pytest.raises(IndexError):
        kept.condition()
    fresh = qc.h(0)
    kept.c_if(0, 1)
    assert fresh.condition() == ""
    with pytest.raises(RuntimeError, match="^The gate has no instruction to attach.$"):
        qc.append(kept)
    assert qc.count_ops() == {"h": 1}


def test_remove_final_measurements():
    qc = zl.QuantumCircuit(2, 2, name="rm")
    qc.h(0)
    qc.measure(0, 0)
    copy = qc.remove_final_measurements(inplace=False)
    assert (copy.name, copy.count_ops(), qc.count_ops()) == ("rm", {"h": 1}, {"h": 1, "measure": 1})
    assert qc.remove_final_measurements() is None
    assert qc.count_ops() == {"h": 1}

    twice = zl.QuantumCircuit(1, 2)
    twice.measure(0, 0)
    twice.measure(0, 1)
    twice.remove_final_measurements()
    assert twice.count_ops() == {"measure": 1}

    # Measurements after a barrier go and the barriers stay.
    fenced = zl.QuantumCircuit(3, 3)
    fenced.h(2)
    fenced.barrier()
    for qubit in range(3):
        fenced.measure(qubit, qubit)
    fenced.remove_final_measurements()
    assert fenced.count_ops() == {"barrier": 3, "h": 1}

    # A trailing barrier goes, and only it: at most one removal per qubit and call.
    trailing = zl.QuantumCircuit(2, 1)
    trailing.measure(0, 0)
    trailing.barrier([0])
    trailing.remove_final_measurements()
    assert trailing.count_ops() == {"measure": 1}

    # A gate after the measurement keeps it.
    kept = zl.QuantumCircuit(2, 1)
    kept.measure(0, 0)
    kept.cx(1, 0)
    kept.remove_final_measurements()
    assert kept.count_ops() == {"cx": 1, "measure": 1}


# --- all statistics against a model written here -----------------------------


class Model:
    """The circuit as a flat list of (name, qubits), with the documented rules."""

    def __init__(self, num_qubits):
        self.num_qubits = num_qubits
        self.ops = []

    def size(self):
        return sum(name != "barrier" for name, _ in self.ops)

    def depth(self):
        level = [0] * self.num_qubits
        for name, qubits in self.ops:
            if name == "barrier":
                level = [max(level)] * self.num_qubits
            else:
                for q in qubits:
                    level[q] += 1
        return max(level)

    def count_ops(self):
        return dict(sorted(Counter(name for name, _ in self.ops).items()))

    def one_qubit(self):
        return sum(len(qubits) == 1 for _, qubits in self.ops)

    def nonlocal_(self):
        return sum(len(qubits) >= 2 for _, qubits in self.ops)

    def complexity(self):
        gates = sum(len(q) == 1 and n not in ("measure", "barrier", "reset", "delay") for n, q in self.ops)
        resets = sum(n == "reset" for n, _ in self.ops)
        pairs = sum(7 * (abs(q[0] - q[1]) + 1) for _, q in self.ops if len(q) == 2)
        return 5 * gates + 5 * (self.num_qubits + 1) * resets + pairs


def add_random_ops(rng, circuit, model, count, with_clbits):
    n = model.num_qubits
    for _ in range(count):
        kind = rng.choice(["h", "x", "cx", "measure", "reset", "barrier", "delay"] if with_clbits else
                          ["h", "x", "cx", "reset", "barrier"])
        if kind == "cx":
            a, b = rng.sample(range(n), 2)
            circuit.cx(a, b)
            model.ops.append(("cx", (a, b)))
        elif kind == "barrier":
            qubits = sorted(rng.sample(range(n), rng.randint(1, n)))
            circuit.barrier(qubits)
            model.ops.extend(("barrier", (q,)) for q in qubits)
        else:
            q = rng.randrange(n)
            if kind == "measure":
                circuit.measure(q, rng.randrange(n))
            elif kind == "delay":
                circuit.delay(10, q)
            else:
                getattr(circuit, kind)(q)
            model.ops.append((kind, (q,)))


@pytest.mark.parametrize("seed", range(12))
def test_statistics_agree_with_the_model(seed):
    rng = random.Random(seed)
    n = rng.randint(2, 6)
    qc = zl.QuantumCircuit(n, n)
    model = Model(n)
    for _ in range(rng.randint(1, 4)):
        add_random_ops(rng, qc, model, rng.randint(0, 8), with_clbits=True)
        k = rng.randint(2, n)
        sub = zl.QuantumCircuit(k, 0, name="sub")
        sub_model = Model(k)
        add_random_ops(rng, sub, sub_model, rng.randint(0, 6), with_clbits=False)
        qubit_map = rng.sample(range(n), k)
        qc.append(sub, qubit_map)
        model.ops.extend((name, tuple(qubit_map[q] for q in qubits)) for name, qubits in sub_model.ops)
    assert qc.size() == model.size()
    assert qc.depth() == model.depth()
    assert qc.count_ops() == model.count_ops() and list(qc.count_ops()) == list(model.count_ops())
    assert qc.num_connected_components() == model.one_qubit()
    assert qc.num_nonlocal_gates() == model.nonlocal_()
    assert qc.GetCircuitComplexity() == model.complexity()
    assert qc.width() == 2 * n
