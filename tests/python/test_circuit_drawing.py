import math
import pathlib
import random
import subprocess
import sys

import pytest

import ZentrixLib as zl
from corpus_paths import corpus_dir

CORPUS = corpus_dir() / "qasmbench" / "small"
BOM = b"\xef\xbb\xbf"


def picture(*rows):
    """Rows with a middle dot for each blank, each ended by a line feed."""
    return "".join(row.replace("·", " ") + "\n" for row in rows)


def two_qubit_circuit(name="circuit_1"):
    return zl.QuantumCircuit(zl.QuantumRegister(2, "q"), zl.ClassicalRegister(2, "c"), name=name)


def test_str_and_repr_draw_the_registers():
    # Labels take len("c") + one digit + 4 cells; the wire start follows them.
    circuit = two_qubit_circuit()
    expected = "Circuit Name: circuit_1 \n" + picture(
        "········",
        "q[0]:·■·",
        "········",
        "q[1]:·■·",
        "········",
        "c:·2/·■·",
        "········",
    )
    assert str(circuit) == expected
    assert repr(circuit) == expected


def test_header_shows_a_positive_phase_only():
    assert str(zl.QuantumCircuit(zl.QuantumRegister(1, "q"), name="p", global_phase=0.5)).startswith(
        "Circuit Name: p Global Phase: 0.500000\n"
    )
    assert str(zl.QuantumCircuit(zl.QuantumRegister(1, "q"), name="n", global_phase=-0.5)).startswith(
        "Circuit Name: n \n"
    )


def test_unicode_register_names_take_one_cell_per_character():
    circuit = zl.QuantumCircuit(zl.QuantumRegister(1, "ψ"), zl.ClassicalRegister(1, "κλ"), name="ü")
    assert str(circuit) == "Circuit Name: ü \n" + picture(
        "·········",
        "ψ[0]:··■·",
        "·········",
        "κλ:·1/·■·",
        "·········",
    )


def test_draw_prints_what_str_returns(capsys):
    circuit = two_qubit_circuit()
    assert circuit.draw() is None
    assert capsys.readouterr().out == str(circuit)
    # Every documented keyword is accepted; the ignored ones change nothing.
    circuit.draw(
        output="text", scale=2.0, filename="", style={"a": 1}, interactive=True, plot_barriers=False,
        reverse_bits=True, justify="right", vertical_compression="low", idle_wires=False, with_layout=False,
        fold=-1, initial_state=True, cregbundle=False, wire_order=[1, 0],
    )
    assert capsys.readouterr().out == str(circuit)


def test_fold_is_a_32_bit_integer():
    circuit = two_qubit_circuit()
    with pytest.raises(TypeError):
        circuit.draw(fold=2**31)
    with pytest.raises(TypeError):
        circuit.draw(fold=1.5)


def test_draw_writes_utf8_after_a_byte_order_mark(tmp_path, capsys):
    circuit = zl.QuantumCircuit(zl.QuantumRegister(2, "ψ"), zl.ClassicalRegister(1, "c"), name="draw")
    target = tmp_path / "drawing.txt"
    circuit.draw(filename=str(target))
    data = target.read_bytes()
    assert data.startswith(BOM)
    assert data[len(BOM):].decode("utf-8") == str(circuit)
    assert capsys.readouterr().out == str(circuit)


def test_file_is_utf8_under_the_c_locale(tmp_path):
    # The C library's locale cannot encode these characters; the file is UTF-8 all the same.
    target = tmp_path / "c_locale.txt"
    script = (
        "import locale, ZentrixLib as zl\n"
        "locale.setlocale(locale.LC_ALL, 'C')\n"
        "qc = zl.QuantumCircuit(zl.QuantumRegister(1, 'ψ'), name='x')\n"
        f"qc.draw(filename={str(target)!r})\n"
        "print(repr(str(qc)))\n"
    )
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, encoding="utf-8",
                            check=True)
    expected = eval(result.stdout.strip().splitlines()[-1])
    assert target.read_bytes() == BOM + expected.encode("utf-8")


def test_unopenable_file_fails_before_printing(tmp_path, capsys):
    with pytest.raises(RuntimeError, match="^Unable to open file for writing circuit$"):
        two_qubit_circuit().draw(filename=str(tmp_path / "missing" / "drawing.txt"))
    assert capsys.readouterr().out == ""


@pytest.mark.skipif(not pathlib.Path("/dev/full").exists(), reason="needs /dev/full")
def test_failed_write_is_reported():
    with pytest.raises(RuntimeError, match="^Unable to write circuit drawing to file$"):
        two_qubit_circuit().draw(filename="/dev/full")


def test_worked_example():
    circuit = two_qubit_circuit()
    circuit.h(0)
    circuit.cx(0, 1)
    circuit.measure(0, 0)
    assert str(circuit) == "Circuit Name: circuit_1 \n" + picture(
        "·······┌───┐·····┌───┐·",
        "q[0]:·■┤·H·├──■──┤·M·├·",
        "·······└───┘┌─┴─┐└─╥─┘·",
        "q[1]:·■─────┤·X·├──║──·",
        "············└───┘··║···",
        "c:·2/·■════════════╩══·",
        "···················0···",
    )


def test_fold_example(capsys):
    # Twenty h gates folded at 40: marks at columns 32, 66 and 100, end at 134.
    circuit = zl.QuantumCircuit(2, 0, name="f")
    for _ in range(20):
        circuit.h(0)
    capsys.readouterr()
    circuit.draw(fold=40)
    lines = capsys.readouterr().out.splitlines()
    assert lines[0] == "Circuit Name: f "
    rows = lines[1:]
    assert len(rows) == 4 * 5
    assert [len(row) for row in rows[::5]] == [33, 34, 34, 34]
    assert all(row.endswith("»") for row in rows[:15])
    assert all(row.startswith("«") for row in rows[5:])
    assert rows[1] == "q[0]: ■" + "┤ H ├" * 5 + "»"
    assert rows[16] == "«q[0]: ■" + "┤ H ├" * 5 + " "
    assert rows[18] == "«q[1]: ■" + "─" * 25 + " "


@pytest.mark.parametrize("fold", [10, 0, -1])
def test_small_fold_does_not_fold(fold, capsys):
    circuit = zl.QuantumCircuit(1, 0, name="")
    for _ in range(40):
        circuit.x(0)
    capsys.readouterr()
    circuit.draw(fold=fold)
    out = capsys.readouterr().out
    assert "»" not in out and "«" not in out
    assert len(out.splitlines()) == 1 + 3


def test_barriers_take_a_column_only_when_plotted(capsys):
    circuit = zl.QuantumCircuit(2, 0, name="b")
    circuit.h(0)
    circuit.barrier()
    circuit.h(0)
    assert str(circuit) == "Circuit Name: b \n" + picture(
        "·······┌───┐·╎·┌───┐·",
        "q[0]:·■┤·H·├─╎─┤·H·├·",
        "·······└───┘·╎·└───┘·",
        "q[1]:·■──────╎──────·",
        "·············╎·······",
    )
    capsys.readouterr()
    circuit.draw(plot_barriers=False)
    assert capsys.readouterr().out == "Circuit Name: b \n" + picture(
        "·······┌───┐┌───┐·",
        "q[0]:·■┤·H·├┤·H·├·",
        "·······└───┘└───┘·",
        "q[1]:·■──────────·",
        "··················",
    )


def test_delay_shows_its_duration_in_nanoseconds():
    circuit = zl.QuantumCircuit(1, 0, name="")
    circuit.delay(100, 0, unit="ns")
    assert "┤ delay[100] ns  ├" in str(circuit)


def cell_rows(circuit):
    """The picture's rows without the header and the wire labels ("q[w]: ■")."""
    return [row[len("q[0]: ■"):] for row in str(circuit).splitlines()[1:]]


def user_block(name, width):
    sub = zl.QuantumCircuit(width, 0, name=name)
    sub.h(0)
    sub.ry(0.3, width - 1)
    return sub.to_gate()


# Names of library gates and of the drawer's own pictures: a user's block is
# known by its body, so each is just a box titled with its name.
USER_BLOCK_NAMES = [
    "ccx", "ccz", "cy", "cswap", "mcx", "c3x", "c4x", "rc3x", "c3sqrtx", "mcphase", "mcrx", "mcry", "mcrz",
    "h", "x", "swap", "rzz", "measure", "barrier", "delay", "pauli", "unitary", "blk",
]


@pytest.mark.parametrize("width", [1, 2, 3, 4])
@pytest.mark.parametrize("name", USER_BLOCK_NAMES)
def test_user_block_is_a_box_with_its_name(name, width):
    # On wires 1 to width, with an idle wire above and below.
    circuit = zl.QuantumCircuit(6, 0, name="")
    circuit.append(user_block(name, width), list(range(1, width + 1)))
    rows = cell_rows(circuit)
    last = width
    box = rows[2 : 2 * last + 3]
    right = box[0].index("┐")
    assert box[0] == "┌" + "─" * (right - 1) + "┐ "
    assert box[-1] == "└" + "─" * (right - 1) + "┘ "
    for i in range(width):
        assert box[2 * i + 1].startswith(f"┤{i} ") and box[2 * i + 1][right:] == "├ "
    for inner in box[2:-2:2]:
        assert inner[0] == inner[right] == "│"
    # The title, once, midway between the outer wires.
    assert [r for r, row in enumerate(rows) if f" {name} " in row] == [last + 2]
    for idle in (rows[1], rows[2 * last + 3]):
        assert idle == "─" * (right + 1) + " "
    assert not set("■╳┴┬").intersection("".join(rows))


def column_of(rows, wire, glyph):
    return rows[2 * wire + 1].index(glyph)


# The library's own blocks, made by the gate methods, keep the picture of their gate:
# (call, target wire or None, its title, control wires, wires crossed by ╳).
LIBRARY_BLOCKS = [
    (lambda c: c.ccx(0, 3, 1), 1, "X", [0, 3], []),
    (lambda c: c.mcx([0, 2, 3], 1), 1, "X", [0, 2, 3], []),
    (lambda c: c.mcx([4, 0, 2, 3], 1), 1, "X", [0, 2, 3, 4], []),
    (lambda c: c.mcx([0, 1, 2, 3, 5], 4), 4, "X", [0, 1, 2, 3, 5], []),
    (lambda c: c.c3x(3, 0, 1, 2), 2, "X", [0, 1, 3], []),
    (lambda c: c.mcp(0.5, [3, 1], 2), 2, "P(", [1, 3], []),
    (lambda c: c.mcrx(zl.Parameter("t"), [0, 1], 3), 3, "RX(t)", [0, 1], []),
    (lambda c: c.ccz(0, 3, 1), None, None, [0, 1, 3], []),
    (lambda c: c.cswap(2, 0, 3), None, None, [2], [0, 3]),
]


@pytest.mark.parametrize("make, target, title, controls, swapped", LIBRARY_BLOCKS)
def test_library_blocks_keep_their_gate_pictures(make, target, title, controls, swapped):
    circuit = zl.QuantumCircuit(6, 0, name="")
    make(circuit)
    rows = cell_rows(circuit)
    if target is None:
        x = column_of(rows, controls[0], "■")
    else:
        left = column_of(rows, target, "┤")
        assert rows[2 * target + 1][left + 1 :].lstrip().startswith(title)
        x = (left + column_of(rows, target, "├")) // 2
    for wire in controls:
        assert rows[2 * wire + 1][x] == "■"
    for wire in swapped:
        assert rows[2 * wire + 1][x] == "╳"
    # One line joins every mark from the first wire to the last.
    drawn = sorted(controls + swapped + ([] if target is None else [target]))
    assert all(rows[row][x] in "│┴┬" for row in range(2 * drawn[0] + 2, 2 * drawn[-1] + 1, 2))
    assert "┤0" not in "".join(rows)


# Gate methods by (name, number of angles, number of qubits); those not yet on
# the class are left out, so the random circuits grow with the gate methods.
GATE_METHODS = [
    (name, 0, 1) for name in ["h", "x", "i", "id", "t", "s", "tdg", "sdg", "sx", "sxdg", "y", "z", "reset"]
] + [
    ("p", 1, 1), ("rx", 1, 1), ("ry", 1, 1), ("rz", 1, 1), ("u0", 1, 1), ("u1", 1, 1), ("r1", 1, 1),
    ("u2", 2, 1), ("r", 2, 1), ("u", 3, 1), ("u3", 3, 1),
    ("cx", 0, 2), ("cy", 0, 2), ("cz", 0, 2), ("ch", 0, 2), ("csx", 0, 2), ("swap", 0, 2), ("ecr", 0, 2),
    ("iswap", 0, 2), ("cp", 1, 2), ("crx", 1, 2), ("cry", 1, 2), ("crz", 1, 2), ("cu1", 1, 2), ("rxx", 1, 2),
    ("rzz", 1, 2), ("cu3", 3, 2), ("cu", 4, 2),
    ("ccx", 0, 3), ("rccx", 0, 3), ("cswap", 0, 3), ("c3x", 0, 4), ("rc3x", 0, 4), ("c3sqrtx", 0, 4),
    ("c4x", 0, 5),
]
PARAMETERISED = {"p", "rx", "ry", "rz", "u", "u1", "cp", "crx", "cry", "crz", "rxx", "rzz"}


def random_circuit(rng):
    quantum = zl.QuantumRegister(rng.randint(1, 4), rng.choice(["q", "qr", "ψ"]))
    more = [zl.AncillaRegister(rng.randint(1, 3), "anc")] if rng.random() < 0.2 else []
    classical = zl.ClassicalRegister(rng.randint(1, 4), "c")
    circuit = zl.QuantumCircuit(quantum, *more, classical, name=rng.choice(["r", "rand"]))
    qubits = circuit.num_qubits + circuit.num_ancillas
    for _ in range(rng.randint(0, 40)):
        kind = rng.random()
        if kind < 0.05:
            circuit.barrier()
        elif kind < 0.1:
            circuit.delay(rng.randint(0, 10**6), rng.randrange(qubits), unit="ns")
        elif kind < 0.13:
            circuit.unitary(0, 1, 1, 0, rng.randrange(qubits))
        elif kind < 0.16:
            targets = rng.sample(range(qubits), rng.randint(0, qubits))
            letters = "".join(rng.choice("IXYZ") for _ in targets)
            if targets:  # a pauli on no qubit is refused
                circuit.pauli(targets, letters)
        elif kind < 0.2:
            circuit.measure(rng.randrange(qubits), rng.randrange(circuit.num_clbits))
        else:
            name, angles, width = rng.choice(GATE_METHODS)
            if width > qubits:
                continue
            named = name in PARAMETERISED and rng.random() < 0.3
            values = [zl.Parameter(f"θ{i}") if named else rng.choice([math.pi / 2, rng.uniform(-9, 9)])
                      for i in range(angles)]
            gate = getattr(circuit, name)(*values, *rng.sample(range(qubits), width))
            if gate is not None and rng.random() < 0.2:
                if rng.random() < 0.5:
                    gate.c_if(classical, rng.randint(0, 7))
                else:
                    gate.c_if(rng.randrange(circuit.num_clbits), 1)
    return circuit


def test_random_circuits_draw(capsys):
    rng = random.Random(2024)
    for _ in range(1000):
        circuit = random_circuit(rng)
        text = str(circuit)
        assert text.startswith("Circuit Name: ")
        circuit.draw(fold=rng.choice([80, 40, 11, -1]), plot_barriers=rng.random() < 0.8)
    capsys.readouterr()


# Files that use a register outside the scope that declares it: every reader refuses them.
REFUSED_CORPUS_FILES = {
    f"{name}{suffix}.qasm"
    for name in ("hhl_n10", "vqe_uccsd_n4", "vqe_uccsd_n6", "vqe_uccsd_n8")
    for suffix in ("", "_transpiled")
}


@pytest.mark.parametrize("path", sorted(CORPUS.glob("*/*.qasm")), ids=lambda p: p.name)
def test_corpus_circuits_draw(path, capsys):
    if path.name in REFUSED_CORPUS_FILES:
        with pytest.raises(RuntimeError, match="^Error importing QASM2 file"):
            zl.QuantumCircuit.from_qasm_file(str(path))
        return
    circuit = zl.QuantumCircuit.from_qasm_file(str(path))
    text = str(circuit)
    rows = 2 * (circuit.num_qubits + circuit.num_ancillas + (1 if circuit.num_clbits else 0)) + 1
    body = text.splitlines()[1:]
    assert len(body) % rows == 0
    circuit.draw(fold=60)
    assert capsys.readouterr().out
