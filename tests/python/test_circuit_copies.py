"""copy and copy_empty_like seen from Python: what a copy takes from its source,
its name, the name counter it advances, and its independence. The members Python
cannot read are checked in the C++ tests."""

import pytest

import ZentrixLib as zl


def counter():
    return zl.QuantumCircuit(1, 0).cls_instances()  # reading it this way adds one, as every circuit does


@pytest.fixture
def source():
    qr, ar, cr = zl.QuantumRegister(2, "qr"), zl.AncillaRegister(1, "ar"), zl.ClassicalRegister(3, "cr")
    qc = zl.QuantumCircuit(qr, ar, cr, name="src", global_phase=0.75)
    qc.h(0)
    qc.cx(0, 2)
    qc.measure(2, 1)
    return qc, qr, ar, cr


def visible_members(circuit):
    return (circuit.num_qubits, circuit.num_ancillas, circuit.num_clbits, circuit.global_phase, circuit.qubits,
            circuit.ancillas, circuit.clbits, circuit.header, circuit.instances, circuit.prefix, circuit.width())


@pytest.mark.parametrize("method, keeps_instructions", [("copy", True), ("copy_empty_like", False)])
def test_copies_take_the_layout_and_phase(source, method, keeps_instructions):
    qc, qr, ar, cr = source
    before = counter()
    copy = getattr(qc, method)()
    assert counter() - before == 2  # the copy drew a default name and then kept the source's
    assert type(copy) is zl.QuantumCircuit and copy is not qc
    assert copy.name == "src"
    assert visible_members(copy) == visible_members(qc)
    assert copy.count_ops() == (qc.count_ops() if keeps_instructions else {})
    # The copy refers to the source's registers.
    assert copy.has_register(qr) and copy.has_register(ar) and copy.has_register(cr)
    assert getattr(qc, method)("other").name == "other"
    assert qc.count_ops() == {"cx": 1, "h": 1, "measure": 1}


def test_a_copy_and_its_source_change_apart(source):
    qc = source[0]
    copy = qc.copy()
    qc.clear()
    assert copy.count_ops() == {"cx": 1, "h": 1, "measure": 1}
    copy.x(1)
    copy.AddClBits(2, "extra")
    assert (qc.size(), qc.num_clbits, copy.num_clbits) == (0, 3, 5)
    # A gate of the copy names the copy's instructions only.
    gate = copy.swap(0, 1)
    gate.c_if(0, 1)
    assert gate.condition() == "cr[0] == 1"
    assert qc.size() == 0


def test_name_keyword():
    qc = zl.QuantumCircuit(1, 1, name="n")
    assert qc.copy(name="k").name == "k" and qc.copy_empty_like(name="").name == "n"
    with pytest.raises(TypeError):
        qc.copy(1)
