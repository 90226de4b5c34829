"""Every pip command the scripts and documents give runs on the oldest pip they may meet:
Debian 12's `python3 -m venv` makes an environment with pip 23.0.1, whose options are listed
in tests/data/pip_options (made by the script beside them)."""
import collections
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
OLDEST_PIP = ROOT / "tests" / "data" / "pip_options" / "pip_23.0.1.txt"
SOURCES = ["README.md", *sorted(str(p.relative_to(ROOT)) for p in (ROOT / "docs").glob("*.md")),
           *sorted(str(p.relative_to(ROOT)) for p in (ROOT / "scripts").glob("*.sh"))]

# "python3 -m pip <command>", or "pip <command>" starting a line or a backticked command,
# up to the end of the shell command: a pipe, a list operator, a closing backtick or
# parenthesis, or the end of the (joined) line.
PIP_CALL = re.compile(r"(?:-m\s+pip|(?:^|`)\s*pip3?)\s+([a-z]+)\b([^`|;)]*?)(?=`|\||;|\)|&&|$)", re.M)
# An option: after a blank, or after the ":+" / "+" of a shell expansion that adds it.
OPTION = re.compile(r"(?:^|[\s+])(--?[A-Za-z][A-Za-z0-9-]*)")


def known_options():
    known = collections.defaultdict(set)
    for line in OLDEST_PIP.read_text().splitlines():
        if line and not line.startswith("#"):
            command, option = line.split()
            known[command].add(option)
    return known


def pip_calls(text):
    """(command, [options]) of each pip call, shell lines ending in a backslash joined."""
    joined = re.sub(r"\\\n", " ", text)
    return [(m.group(1), OPTION.findall(m.group(2))) for m in PIP_CALL.finditer(joined)]


def unknown_options(text, known):
    unknown = []
    for command, options in pip_calls(text):
        if command not in known:
            unknown.append(f"pip {command}")
            continue
        unknown += [f"pip {command} {option}" for option in options if option not in known[command]]
    return unknown


@pytest.mark.parametrize("source", SOURCES)
def test_pip_calls_use_options_the_oldest_pip_knows(source):
    assert unknown_options((ROOT / source).read_text(), known_options()) == []


@pytest.mark.parametrize(
    "line, unknown",
    [
        # The short form of --config-settings came with pip 23.1.
        ('python3 -m pip install -v --no-build-isolation \\\n  ${ZENTRIX_CUDA:+-C cmake.define.ZENTRIX_CUDA="$X"} . 2>&1 \\\n'
         "  | grep -v root", ["pip install -C"]),
        ("`pip install . -C cmake.define.ZENTRIX_CUDA_ARCHS=86`)", ["pip install -C"]),
        ('pip install ${ARCHS:+--config-settings=cmake.define.ZENTRIX_CUDA_ARCHS="$ARCHS"} .', []),
        ("python3 -m pip install -q --disable-pip-version-check -r requirements.txt 2>&1 | grep -v x", []),
        ("pip install --break-system-packages --no-such-option x", ["pip install --no-such-option"]),
        ("pip frobnicate x", ["pip frobnicate"]),
    ],
)
def test_the_scan_finds_options_the_oldest_pip_lacks(line, unknown):
    assert unknown_options(line, known_options()) == unknown
