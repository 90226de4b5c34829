"""README.md and the documents it links (docs/) as a reader meets them: every code block is
run or checked, and what it prints is compared with the output block that follows it. The
Python blocks of a document run in order in one fresh interpreter, in a scratch folder; an
output block's `...` stands for any text (a line of its own: any lines); trailing blanks are
ignored."""
import json
import os
import pathlib
import re
import subprocess
import sys

import pytest

import ZentrixLib

ROOT = pathlib.Path(__file__).resolve().parents[2]
MODULE_DIR = str(pathlib.Path(ZentrixLib.__file__).resolve().parent)
BLOCK = re.compile(r"^```(\w*)\n(.*?)^```$", re.S | re.M)
MARK = "----- end of README block -----"


DOCUMENTS = ("README.md",) + tuple(str(p.relative_to(ROOT)) for p in sorted((ROOT / "docs").glob("*.md")))


def read_blocks(document="README.md"):
    """(kind, text, line, expected output or None) for every block but the output blocks."""
    text = (ROOT / document).read_text()
    found = [(m.group(1), m.group(2), text.count("\n", 0, m.start()) + 1) for m in BLOCK.finditer(text)]
    blocks = []
    for kind, body, line in found:
        if kind == "output":
            assert blocks and blocks[-1][0] in ("python", "sh") and blocks[-1][3] is None, (
                f"{document} line {line}: an output block must follow a python or sh block"
            )
            blocks[-1] = blocks[-1][:3] + (body,)
        else:
            assert kind in ("python", "sh", "text"), f"{document} line {line}: a block of unknown kind {kind!r}"
            blocks.append((kind, body, line, None))
    return blocks


BLOCKS = [(document,) + block for document in DOCUMENTS for block in read_blocks(document)]


def module_env():
    env = os.environ.copy()
    env["PYTHONPATH"] = MODULE_DIR + (os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH") else "")
    return env


def normalised(text):
    lines = [line.rstrip() for line in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def assert_output_matches(actual, expected, where):
    pattern = ""
    for line in normalised(expected):
        if line == "...":
            pattern += r"(?:[^\n]*\n)*?"
        else:
            pattern += ".*?".join(map(re.escape, line.split("..."))) + r"\n"
    printed = "".join(line + "\n" for line in normalised(actual))
    assert re.fullmatch(pattern, printed), f"{where} printed:\n{printed}\nthe README says:\n{expected}"


# ----------------------------------------------------------------------------- Python blocks

DRIVER = f"""
import json, sys
namespace = {{"__name__": "__main__"}}
for source in json.load(sys.stdin):
    exec(compile(source, sys.argv[1], "exec"), namespace)
    print({MARK!r}, flush=True)
"""

PYTHON_BLOCKS = [b for b in BLOCKS if b[1] == "python"]


@pytest.fixture(scope="module")
def python_outputs(tmp_path_factory):
    """What each document's Python blocks print, by document."""
    outputs = {}
    for document in DOCUMENTS:
        sources = [b[2] for b in PYTHON_BLOCKS if b[0] == document]
        if not sources:
            continue
        done = subprocess.run(
            [sys.executable, "-u", "-c", DRIVER, document], input=json.dumps(sources),
            cwd=tmp_path_factory.mktemp("readme"), env=module_env(), capture_output=True, text=True, timeout=300,
        )
        assert done.returncode == 0, f"{document}: {done.stderr}"
        printed = done.stdout.split(MARK + "\n")
        assert len(printed) == len(sources) + 1 and printed[-1] == "", done.stdout
        outputs[document] = printed[:-1]
    return outputs


@pytest.mark.parametrize("index", range(len(PYTHON_BLOCKS)), ids=[f"{b[0]}:{b[3]}" for b in PYTHON_BLOCKS])
def test_python_block_prints_what_the_readme_says(python_outputs, index):
    document, _, _, line, expected = PYTHON_BLOCKS[index]
    position = sum(1 for b in PYTHON_BLOCKS[:index] if b[0] == document)
    if expected is not None:
        assert_output_matches(python_outputs[document][position], expected, f"the Python block at {document} line {line}")


# ----------------------------------------------------------------------------- shell blocks

def run_quickstart():
    done = subprocess.run([sys.executable, "quickstart.py"], cwd=ROOT / "examples", env=module_env(),
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def run_as_written(command):
    # The module under test stands for the build folder the README names.
    done = subprocess.run(["bash", "-c", command.replace("build/dev", MODULE_DIR)], cwd=ROOT, env=module_env(),
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def script_is_ready(path):
    script = ROOT / path
    assert os.access(script, os.X_OK), f"{path} is not executable"
    subprocess.run(["bash", "-n", str(script)], check=True)


def ci_runs_test_sh():
    script_is_ready("scripts/test.sh")
    assert "scripts/test.sh" in (ROOT / ".ci/run").read_text()
    return ""


# Every command the README gives, and how it is checked here. The set-up, build and test
# scripts run before these tests do (scripts/test.sh runs them, then pytest); their output is
# long and machine-dependent, so only the final part the README shows is compared.
COMMANDS = {
    "scripts/example.sh": lambda: (script_is_ready("scripts/example.sh"), run_quickstart())[1],
    "scripts/test.sh": ci_runs_test_sh,
    "scripts/setup.sh": lambda: (script_is_ready("scripts/setup.sh"), "")[1],
    "scripts/build.sh": lambda: (script_is_ready("scripts/build.sh"), "")[1],
    'PYTHONPATH=build/dev python3 -c "import ZentrixLib; print(ZentrixLib.__version__)"': lambda: run_as_written(
        'PYTHONPATH=build/dev python3 -c "import ZentrixLib; print(ZentrixLib.__version__)"'
    ),
}

SHELL_BLOCKS = [b for b in BLOCKS if b[1] == "sh"]


@pytest.mark.parametrize("index", range(len(SHELL_BLOCKS)), ids=[f"{b[0]}:{b[3]}" for b in SHELL_BLOCKS])
def test_shell_block_commands_are_checked(index):
    document, _, body, line, expected = SHELL_BLOCKS[index]
    printed = ""
    for command in normalised(body):
        assert command in COMMANDS, f"{document} line {line}: no check for the command {command!r}"
        printed += COMMANDS[command]()
    if expected is not None:
        assert_output_matches(printed, expected, f"the commands at {document} line {line}")


# ----------------------------------------------------------------------------- text blocks

def benchmark_cases():
    done = subprocess.run([sys.executable, "benchmarks/compare_with_aer_mps.py", "--list"], cwd=ROOT,
                          env=module_env(), capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return set(done.stdout.splitlines())


TEXT_BLOCKS = [b for b in BLOCKS if b[1] == "text"]


@pytest.mark.parametrize("index", range(len(TEXT_BLOCKS)), ids=[f"{b[0]}:{b[3]}" for b in TEXT_BLOCKS])
def test_text_block_names_what_exists(index):
    document, _, body, line, _ = TEXT_BLOCKS[index]
    lines = normalised(body)
    if lines[0].startswith("case "):
        # A table of benchmarks/compare_with_aer_mps.py: its header and its cases.
        assert lines[0].split() == ["case", "ours", "s", "Aer", "s", "ratio", "ours", "MB", "Aer", "MB"]
        cases = benchmark_cases()
        for row in lines[1:]:
            name = re.sub(r"(\s+[\d.]+){5}$", "", row)
            assert name in cases, f"{document} line {line}: no benchmark case {name!r}"
    else:
        raise AssertionError(f"{document} line {line}: a text block of unknown kind")


def test_layout_table_is_the_layer_checks_data():
    """The layout (docs/layout.md) lists every folder of src/ with the folders the layer check
    lets it include."""
    sys.path.insert(0, str(ROOT / "tests/build_checks"))
    from check_folder_layers import MAY_USE

    text = (ROOT / "docs/layout.md").read_text()
    rows = re.findall(r"^\| `src/([\w/]+)` \| [^|]+ \| ([^|]+) \|$", text, re.M)
    listed = {folder: set() if uses.strip() == "nothing" else {u.strip() for u in uses.split(",")}
              for folder, uses in rows}
    assert listed == MAY_USE
    folders = {str(p.relative_to(ROOT / "src")) for p in (ROOT / "src").rglob("*") if p.is_dir()}
    assert folders == set(MAY_USE)


def test_help_of_run_names_every_option_of_the_readme_table():
    text = (ROOT / "README.md").read_text()
    table = text[text.index("## The options of `run()`"):]
    options = re.findall(r"^\| `(\w+)`(?:, `(\w+)`)? \|", table[: table.index("\n## ")], re.M)
    names = [name for pair in options for name in pair if name]
    assert len(names) == 16
    for name in names:
        assert f"{name}=" in ZentrixLib.BackendV2.run.__doc__, name
