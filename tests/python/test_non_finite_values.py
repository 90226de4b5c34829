"""Numbers that are not finite never make a run: angles, matrix entries, phases and bound
parameter values are refused where they enter a circuit (ValueError naming the method and
the argument), finite values of any size are taken, and a run whose state still becomes
unusable fails with a numbered error instead of reporting success."""
import json
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from qiskit import QuantumCircuit as QiskitCircuit
from qiskit.circuit.library import PhaseGate, RXGate, RYGate, UnitaryGate
from qiskit.quantum_info import Statevector

import ZentrixLib as zx

NAN, INF = float("nan"), float("inf")
CODED_NOT_FINITE = ("Error E80: There was an error executing the quantum circuit. "
                    "Invalid quantum state: probabilities are not finite.")
CODED_ZERO = ("Error E80: There was an error executing the quantum circuit. "
              "Invalid quantum state: probabilities sum to zero.")


@pytest.fixture(scope="module")
def backend():
    return zx.ZentrixProvider().get_backend("cedar_zentrix")


# (method, arguments with one value not finite, the argument's name, its text)
REFUSED_CALLS = [
    ("rx", (NAN, 0), "theta", "nan"),
    ("rz", (-INF, [0, 1]), "phi", "-inf"),
    ("p", (np.float32("nan"), 1), "theta", "nan"),
    ("u", (0.5, INF, 0.25, 0), "phi", "inf"),
    ("u", (0.5, 0.1, NAN, 0), "lambda", "nan"),
    ("r", (1.0, NAN, 0), "phi", "nan"),
    ("cu", (0.1, 0.2, 0.3, INF, 0, 1), "gamma", "inf"),
    ("rzz", (NAN, 0, 1), "theta", "nan"),
    ("cu3", (INF, 0.0, 0.0, 0, 1), "theta", "inf"),
    ("mcrx", (NAN, [0, 1], 2), "lambda", "nan"),
    ("mcu3", (0.1, 0.2, INF, [0, 1], 2), "lambda", "inf"),
    ("gms", (NAN, [0, 1, 2]), "theta", "nan"),
    ("unitary", (1, 0, complex(0, NAN), 1, 0), "element10", "(0+nanj)"),
    ("unitary", (INF, 0, 0, 1, 0), "element00", "inf"),
    ("unitary", (1, np.complex64(complex(1, INF)), 0, 1, 0), "element0", "(1+infj)"),
]


@pytest.mark.parametrize("method, arguments, name, text", REFUSED_CALLS,
                         ids=[f"{case[0]} {case[2]}" for case in REFUSED_CALLS])
def test_gate_methods_refuse_values_that_are_not_finite(method, arguments, name, text):
    circuit = zx.QuantumCircuit(3, 3)
    circuit.h(0)
    with pytest.raises(ValueError) as error:
        getattr(circuit, method)(*arguments)
    assert str(error.value) == f'{method}: argument "{name}" is {text}, not a finite number.'
    assert circuit.size() == 1


@pytest.mark.parametrize("make", [
    lambda: zx.QuantumCircuit(2, 2, global_phase=NAN),
    lambda: zx.QuantumCircuit(2, global_phase=INF),
    lambda: zx.QuantumCircuit(zx.QuantumRegister(2), global_phase=NAN),
    lambda: zx.QuantumCircuit.from_qasm_str('OPENQASM 2.0;\nqreg q[1];\n', global_phase=NAN),
], ids=["counts", "qubit count", "registers", "from_qasm_str"])
def test_a_global_phase_that_is_not_finite_is_refused(make):
    with pytest.raises(ValueError, match=r'argument "global_phase" is (nan|inf), not a finite number\.$'):
        make()


def test_a_run_refuses_a_global_phase_that_is_not_finite(backend):
    circuit = zx.QuantumCircuit(1, 1)
    circuit.h(0)
    with pytest.raises(ValueError, match='^run: argument "global_phase" is nan, not a finite number.$'):
        backend.run(circuit, global_phase=NAN)


@pytest.mark.parametrize("inplace", [True, False])
def test_binding_refuses_values_that_are_not_finite_and_binds_nothing(inplace):
    theta, phi = zx.Parameter("theta"), zx.Parameter("phi")
    circuit = zx.QuantumCircuit(2, 2)
    circuit.ry(phi, 1)
    circuit.crx(theta, 0, 1)
    with pytest.raises(ValueError, match='^crx: parameter "theta" is inf, not a finite number.$'):
        circuit.assign_parameters({"phi": 0.5, "theta": INF}, inplace=inplace)
    assert circuit.num_parameters == 2  # phi, met first, was not bound either
    # A value for a name the circuit does not use enters nothing.
    bound = circuit.assign_parameters({"phi": 0.5, "theta": 0.25, "unused": NAN})
    assert bound.num_parameters == 0


def u_matrix(theta, phi, lam):
    # From each angle's own exponential: numpy reduces every one exactly, where the sum
    # phi + lambda (and Qiskit's matrices, which form it) would overflow or lose the smaller.
    c, s = np.cos(theta / 2), np.sin(theta / 2)
    return np.array([[c, -np.exp(1j * lam) * s], [np.exp(1j * phi) * s, np.exp(1j * phi) * np.exp(1j * lam) * c]])


def test_finite_angles_of_any_size_are_taken():
    # Matrices built in double precision: the single-precision builders round each angle
    # to float first, and 1e300 has no float.
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision="double")
    ours, theirs = zx.QuantumCircuit(2, 2), QiskitCircuit(2)
    for circuit in (ours, theirs):
        circuit.rx(1e300, 0)
        circuit.rx(-7.5e15, 1)
    # 4e8 - 1e300 rounds to -1e300: the exact gate keeps phi's own phase.
    ours.u(1e-300, 4.0e8, -1e300, 0)
    theirs.unitary(u_matrix(1e-300, 4.0e8, -1e300), [0])
    for circuit in (ours, theirs):
        circuit.cp(2.5e200, 0, 1)
    state = np.array(backend.run(ours, precision="double").result().get_statevector())
    np.testing.assert_allclose(state, Statevector(theirs).data, atol=1e-12)


# Runs in one precision, in a process of its own (precision is read when gates are built):
# a global phase, a multi-controlled gate whose angle is a parameter bound to the value, a
# gate of several angles (whose matrix holds their sum) called as a method or written as U.
LARGE_ANGLE_RUNS = textwrap.dedent("""
    import json, sys
    import ZentrixLib as zx
    precision, cases = sys.argv[1], json.loads(sys.argv[2])
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix", precision=precision)
    GATE_QUBITS = {"u": [0], "u2": [0], "u3": [0], "cu": [0, 1], "cu3": [0, 1]}
    states = []
    for kind, values in cases:
        if kind == "global_phase":
            circuit = zx.QuantumCircuit(3, 3, global_phase=values[0])
            circuit.h(0)
        elif kind == "U":
            angles = ", ".join(repr(value) for value in values)
            circuit = zx.OpenQASM().loads(f"OPENQASM 3.0;\\nqubit[3] q;\\nh q;\\nU({angles}) q[0];\\n")
        else:
            circuit = zx.QuantumCircuit(3, 3)
            for q in range(3):
                circuit.h(q)
            if kind in GATE_QUBITS:
                getattr(circuit, kind)(*values, *GATE_QUBITS[kind])
            else:
                getattr(circuit, kind)(zx.Parameter("t"), [0, 1], 2)
                circuit = circuit.assign_parameters({"t": values[0]})
        state = backend.run(circuit, precision=precision).result().get_statevector()
        states.append([[z.real, z.imag] for z in state])
    print(json.dumps(states))
""")
LARGE_VALUES = [2.0 ** 133, -(2.0 ** 1020), 1000000.3]  # past float's range, and one float holds to 0.03
CONTROLLED_BASES = {"mcp": PhaseGate, "mcrx": RXGate, "mcry": RYGate, "mcrz": PhaseGate}  # our mcrz: the phase form
# Gates of several angles, by how many they take: a sum of two such angles overflows in double.
SUMMED_ANGLE_GATES = {"u": 3, "u2": 2, "u3": 3, "U": 3, "cu": 4, "cu3": 3}
HUGE_ANGLES = [(1e308,) * 4, (-1e308,) * 4, (2.0 ** 1020, 1e308, -1e308, 2.0 ** 1020), (0.3, 1e308, 2.0 ** 1020, -0.7)]
LARGE_ANGLE_CASES = ([(kind, [value]) for kind in ["global_phase", *CONTROLLED_BASES] for value in LARGE_VALUES] +
                     [(kind, list(angles[:count])) for kind, count in SUMMED_ANGLE_GATES.items()
                      for angles in HUGE_ANGLES])


def summed_angle_gate(kind, values):
    if kind == "u2":
        return UnitaryGate(u_matrix(np.pi / 2, *values))
    if kind == "cu":
        return UnitaryGate(np.exp(1j * values[3]) * u_matrix(*values[:3])).control(1)
    gate = UnitaryGate(u_matrix(*values))
    return gate.control(1) if kind == "cu3" else gate


def expected_state(kind, values):
    if kind == "global_phase":  # numpy's exponential: Qiskit reduces the phase by a rounded 2 pi
        return np.exp(1j * values[0]) * np.array([1, 1, 0, 0, 0, 0, 0, 0]) / np.sqrt(2)
    theirs = QiskitCircuit(3)
    theirs.h([0, 1, 2])
    if kind in SUMMED_ANGLE_GATES:
        gate = summed_angle_gate(kind, values)
        theirs.append(gate, list(range(gate.num_qubits)))
    else:
        theirs.append(CONTROLLED_BASES[kind](values[0]).control(2, annotated=False), [0, 1, 2])
    return Statevector(theirs).data


@pytest.mark.parametrize("precision, tolerance", [("single", 1e-5), ("double", 1e-12)])
def test_angles_of_any_size_give_the_state_of_the_exact_angle(precision, tolerance):
    cases = LARGE_ANGLE_CASES
    child = subprocess.run([sys.executable, "-c", LARGE_ANGLE_RUNS, precision, json.dumps(cases)],
                           capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr[-2000:]
    states = json.loads(child.stdout.splitlines()[-1])
    for (kind, values), state in zip(cases, states):
        np.testing.assert_allclose([complex(*z) for z in state], expected_state(kind, values), rtol=0,
                                   atol=tolerance, err_msg=f"{kind} {values}")


def guided_to_no_weight(measured):
    circuit = zx.QuantumCircuit(2, 2)
    circuit.x(0)
    circuit.h(1)
    circuit.measure([0, 1], [0, 1])
    return circuit


def zero_state_then(follow):
    """|1> measured as 0 (a guided outcome of no weight) leaves norm zero, then `follow`."""
    def make(measured):
        circuit = zx.QuantumCircuit(3, 3)
        circuit.x(0)
        circuit.h(1)
        circuit.measure(0, 0)
        follow(circuit)
        circuit.measure([0, 1, 2], [0, 1, 2])
        return circuit
    return make


# Whatever gate meets a state of norm zero: on one qubit, or on two or three, whose split
# of the merged sites finds nothing to decompose.
ZERO_STATE_FOLLOWERS = {
    "h": lambda c: c.h(2),
    "cx": lambda c: c.cx(0, 1),
    "distant cx": lambda c: c.cx(2, 0),
    "swap": lambda c: c.swap(0, 2),
    "rzz": lambda c: c.rzz(0.3, 1, 2),
    "ccx": lambda c: c.ccx(0, 1, 2),
}

# (label, circuit maker, run options, text, measured or not): one shot or several. Gate
# methods and the OpenQASM readers refuse what is not finite or not unitary; a guided
# outcome of no weight still makes a state of norm zero.
UNUSABLE_STATES = [
    ("guided to no weight", guided_to_no_weight, {"guide": ["00"] * 100}, CODED_ZERO, (True,)),
    *[(f"guided to no weight, then {name}", zero_state_then(follow), {"guide": ["000"] * 100}, CODED_ZERO, (True,))
      for name, follow in ZERO_STATE_FOLLOWERS.items()],
]
CASES = [(label, make, options, text, measured, shots) for label, make, options, text, kinds in UNUSABLE_STATES
         for measured in kinds for shots in ((1, 100) if measured else (1, 5))]


@pytest.mark.parametrize("label, make, options, text, measured, shots", CASES,
                         ids=[f"{c[0]} {'measured' if c[4] else 'unmeasured'} {c[5]}" for c in CASES])
@pytest.mark.parametrize("precision", ["single", "double"])
def test_a_run_whose_state_is_unusable_fails_with_a_numbered_error(backend, label, make, options, text, measured,
                                                                     shots, precision):
    with pytest.raises(RuntimeError) as error:
        backend.run(make(measured), shots=shots, precision=precision, **options)
    assert str(error.value) == text
    job = backend.run(make(measured), shots=shots, precision=precision, mode="async", **options)
    job.wait_for_final_state(wait=0.01)
    assert job.status() == zx.JobStatus.ERROR
    result = job.result()
    assert not result.success and result.get_counts() == {}


UNDER_ADDRESS_LIMIT = textwrap.dedent("""
    import resource
    import ZentrixLib as zx
    resource.setrlimit(resource.RLIMIT_AS, (3 << 30, resource.getrlimit(resource.RLIMIT_AS)[1]))
    backend = zx.ZentrixProvider().get_backend("cedar_zentrix")
    circuit = zx.QuantumCircuit(2, 2)
    for call in (lambda: circuit.rx(float("nan"), 0), lambda: circuit.unitary(float("inf"), 0, 0, 1, 0),
                 lambda: circuit.unitary(1e200, 0, 0, 1e200, 0)):
        try:
            call()
        except ValueError:
            print("refused")
    circuit = zx.QuantumCircuit(2, 2)
    circuit.x(0)
    circuit.measure([0, 1], [0, 1])
    for mode in ("sync", "async"):
        try:
            job = backend.run(circuit, shots=10, mode=mode, guide=["00"] * 10)
            job.wait_for_final_state(wait=0.01)
            print(job.status().name, job.result().success)
        except RuntimeError as error:
            print(str(error)[:9])
    bell = zx.QuantumCircuit(2, 2)
    bell.h(0)
    bell.cx(0, 1)
    bell.measure([0, 1], [0, 1])
    print(sorted(backend.run(bell, shots=100).result().get_counts()))
""")


def test_refusals_and_failed_runs_leave_the_process_working_under_an_address_limit():
    child = subprocess.run([sys.executable, "-c", UNDER_ADDRESS_LIMIT], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.split("\n")[:-1] == ["refused", "refused", "refused", "Error E80", "ERROR False",
                                             "['00', '11']"]
