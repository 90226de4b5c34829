"""The rules every record of the module follows, each shown on one representative record."""
import pickle

import pytest

import ZentrixLib as zl


def circuit():
    return zl.QuantumCircuit(2, 2)


def unpickled_job(state):
    return zl.JobV1.__new__(zl.JobV1).__setstate__(state)


# (rule, call, exception, text the message starts with or None)
REFUSALS = [
    ("negative int for a uint64 parameter", lambda: circuit().h(-1), TypeError, None),
    ("int beyond 2**64 for a uint64 parameter", lambda: circuit().h(2**64), TypeError, None),
    ("2**31 for an int32 parameter", lambda: zl.QuantumRegister(2**31), TypeError, None),
    ("float for an int parameter", lambda: zl.QuantumRegister(2.0), TypeError, None),
    ("None for a class-typed parameter", lambda: zl.OptimizeQuantumCircuit(None), TypeError, None),
    ("None for a class-typed parameter of an overload set", lambda: circuit().append(None), TypeError, None),
    ("a non-callable for a callback", lambda: zl.JobV1("1").wait_for_final_state(callback=5), TypeError, None),
    ("str for a bool parameter", lambda: circuit().measure_all("yes"), TypeError, None),
    ("unnamed parameter given by keyword", lambda: zl.Parameter(name="a"), TypeError, None),
    ("argument of a gate class constructor", lambda: zl.HGate("label"), TypeError, None),
    ("Gate has no constructor", lambda: zl.Gate(), TypeError, "ZentrixLib.Gate: No constructor defined!"),
    ("assigning a read-only data member", lambda: setattr(circuit(), "name", "x"), AttributeError, None),
    ("assigning a read-only property", lambda: setattr(circuit(), "qubits", []), AttributeError, None),
    ("an attribute the class does not have", lambda: setattr(zl.Parameter("a"), "extra", 1), AttributeError, None),
    ("system error as RuntimeError", lambda: circuit().h(5), RuntimeError,
     "Invalid qubit passed to the gate instruction."),
    ("range error as ValueError", lambda: zl.QuantumCircuit("text"), ValueError,
     "Invalid argument passed to constructor."),
    ("out-of-range error as IndexError", lambda: zl.Options(shots=1).set_validator("shots", [1]), IndexError, None),
    ("failed allocation as MemoryError", lambda: zl.ParameterVector("v", 2**58), MemoryError, None),
    ("cast error names the Python type", lambda: unpickled_job(("9", 5, False)), RuntimeError,
     "Unable to cast Python instance of type "),
    ("cast error of a keyword value", lambda: zl.Options(shots="many"), RuntimeError,
     "Unable to cast Python instance of type "),
    ("JobStatus has no ordering", lambda: zl.JobStatus.DONE < zl.JobStatus.ERROR, TypeError, None),
    ("JobStatus has no arithmetic", lambda: zl.JobStatus.DONE + 1, TypeError, None),
]


@pytest.mark.parametrize("call, error, start", [r[1:] for r in REFUSALS], ids=[r[0] for r in REFUSALS])
def test_refusals(call, error, start):
    with pytest.raises(error) as caught:
        call()
    if start is not None:
        assert str(caught.value).startswith(start), str(caught.value)


def classes():
    return [v for v in vars(zl).values() if isinstance(v, type)]


def subclass_instance():
    class Circuit(zl.QuantumCircuit):
        def bell(self):
            self.h(0)
            return self.cx(0, 1)

    made = Circuit(2, 2)
    return type(made.bell()) is zl.CXGate and made.size() == 2 and isinstance(made.copy(), zl.QuantumCircuit)


def fresh_reads(obj, name):
    first = getattr(obj, name)
    first.append("changed")
    return getattr(obj, name) is not first and "changed" not in getattr(obj, name)


S = zl.JobStatus
# (rule, check returning True when it holds)
HOLDS = [
    ("an int reaches a float parameter in the second pass", lambda: type(circuit().p(1, 0)) is zl.PhaseGate),
    ("a float angle never reaches a Parameter overload", lambda: not circuit().rx(0.5, 0).is_parameterized()),
    ("a parameter with a default can be left out", lambda: circuit().h(0).label == ""),
    ("keywords use the record's names", lambda: circuit().cx(control_qubit=0, target_qubit=1).label == ""),
    ("instances have no attribute dictionary", lambda: all(c.__dictoffset__ == 0 for c in classes())),
    ("every class can be subclassed", lambda: all(type("Sub", (c,), {}) for c in classes() if c is not S)),
    ("a subclass made in Python works as its base", subclass_instance),
    ("a new record is a new object on every call", lambda: (lambda b: b.qubit_properties(0) is not
                                                             b.qubit_properties(0))(zl.BackendV2())),
    ("Gate.params gives a new list on every read", lambda: fresh_reads(zl.RvGate(), "params")),
    ("Result.results gives a new list on every read", lambda: fresh_reads(zl.Result(), "results")),
    ("BackendV2._basis_gates gives a new list on every read", lambda: fresh_reads(zl.BackendV2(), "_basis_gates")),
    ("BackendV2.coupling_map gives a new list on every read", lambda: fresh_reads(zl.BackendV2(), "coupling_map")),
    ("RvGate is the class of rv, and RVGate is no name", lambda: (type(circuit().rv(0.1, 0.2, 0.3, 0)) is zl.RvGate
                                                              and not hasattr(zl, "RVGate"))),
    ("a gate of a class without a Python class stays a Gate", lambda: not hasattr(zl, "CTGate")),
    ("JobStatus members equal the int of their number", lambda: S.DONE == 5 and S.DONE != 4 and not S.DONE != 5),
    ("JobStatus members differ from each other", lambda: S.DONE != S.ERROR and not (S.DONE == S.ERROR)),
    ("JobStatus members equal no text", lambda: not (S.DONE == "DONE") and S.DONE != "DONE"),
    ("JobStatus members convert to their number", lambda: all(
        int(m) == m.value == n and m.name == name and S(n) == m
        for n, (name, m) in enumerate(S.__members__.items()))),
    ("JobStatus members serve as an index", lambda: [10, 11, 12, 13][S.RUNNING] == 13),
    ("JobStatus members hash by their number", lambda: all(hash(m) == hash(int(m)) for m in S.__members__.values())),
    ("JobStatus members pickle as their number", lambda: all(
        pickle.loads(pickle.dumps(m)) == m and m.__getstate__() == int(m) for m in S.__members__.values())),
    ("JobStatus members are exported", lambda: zl.QUEUED is S.QUEUED and int(zl.ERROR) == 6),
]


@pytest.mark.parametrize("check", [r[1] for r in HOLDS], ids=[r[0] for r in HOLDS])
def test_rules_that_hold(check):
    assert check()


def wide_circuit():
    qc = zl.QuantumCircuit(100, 3, "wide")
    for q in range(100):
        qc.h(q)
    return qc


# A wrong argument is named by its type: a circuit by one line, never by its drawing.
@pytest.mark.parametrize("call, names", [
    (lambda qc: qc.h("bad"), ["QuantumCircuit 'wide' (100 qubits, 3 clbits, 100 instructions), str 'bad'"]),
    (lambda qc: zl.OptimizeQuantumCircuit(qc, "x", y=[1.5]), ["QuantumCircuit 'wide'", "str 'x'", "kwargs: y=list [1.5]"]),
    (lambda qc: qc.compose(qc, qubits="x" * 100), ["kwargs: qubits=str"]),
    (lambda qc: zl.QuantumRegister(qc), ["QuantumCircuit 'wide'"]),
    (lambda qc: zl.Parameter.name(qc), ["QuantumCircuit 'wide'"]),
])
def test_a_wrong_argument_is_named_in_one_line(call, names):
    qc = wide_circuit()
    with pytest.raises(TypeError) as refused:
        call(qc)
    message = str(refused.value)
    head, _, arguments = message.partition("\nInvoked with: ")
    assert "incompatible" in head and "The following argument types are supported" in head
    assert "\n" not in arguments and len(arguments) < 200, arguments
    for name in names:
        assert name in arguments
    assert "\u25a0" not in message  # the drawing's wire start
