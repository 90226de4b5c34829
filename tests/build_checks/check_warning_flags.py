"""The build's warning settings, read from its compile commands: every C++ unit of the
project's own sources is compiled with -Wall -Wextra (and -Werror where the build asks for
it), third-party headers come in as system headers only, and with those flags a unit that
includes them compiles cleanly while a warning of the project's own code stops the build.

    check_warning_flags.py --compile-commands build/compile_commands.json --source-dir . \
        --build-dir build --werror ON|OFF
"""
import argparse
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile

THIRD_PARTY_PROBE = """#include <Eigen/Dense>
#include <Eigen/SVD>
#include <gtest/gtest.h>
{extra}
int main() {{ return static_cast<int>(Eigen::MatrixXcd::Identity(2, 2).rows()) - 2; }}
"""
WARNING_PROBE = "int main() { int unused = 0; return 0; }\n"


def within(path, roots):
    resolved = pathlib.Path(path).resolve()
    return any(resolved == root or root in resolved.parents for root in roots)


def check_commands(entries, source_dir, build_dir, werror):
    faults = []
    for entry in entries:
        args = shlex.split(entry["command"])
        if "nvcc" in pathlib.Path(args[0]).name or not within(entry["file"], [source_dir, build_dir]):
            continue
        where = entry["file"]
        for flag in ("-Wall", "-Wextra") + (("-Werror",) if werror else ()):
            if flag not in args:
                faults.append(f"{where}: no {flag}")
        if not werror and "-Werror" in args:
            faults.append(f"{where}: -Werror although the build did not ask for it")
        for i, arg in enumerate(args):
            include = arg[2:] if arg.startswith("-I") else None
            if include == "":
                include = args[i + 1]
            if include is not None and not within(include, [source_dir, build_dir]):
                faults.append(f"{where}: third-party headers {include} come in with -I, not as system headers")
    return faults


def compile_probe(entry, text, work):
    """Compiles text with the entry's compiler and flags (syntax only); (exit status, output)."""
    args = shlex.split(entry["command"])
    kept, skip = [], 0
    for arg in args:
        if skip:
            skip -= 1
        elif arg in ("-o", "-c", "-MT", "-MF"):
            skip = 1
        elif arg != "-MD":
            kept.append(arg)
    source = work / "probe.cpp"
    source.write_text(text)
    done = subprocess.run(kept + ["-fsyntax-only", str(source)], cwd=entry["directory"], capture_output=True,
                          text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--werror", required=True)
    options = parser.parse_args()
    werror = options.werror.upper() in ("ON", "1", "TRUE", "YES")
    source_dir = pathlib.Path(options.source_dir).resolve()
    build_dir = pathlib.Path(options.build_dir).resolve()
    entries = json.loads(pathlib.Path(options.compile_commands).read_text())
    faults = check_commands(entries, source_dir, build_dir, werror)

    # A C++ test unit: its command sees Eigen and GoogleTest; the module's also pybind11.
    tests = [e for e in entries if "/tests/cpp/" in e["file"] and "nvcc" not in e["command"]]
    module = [e for e in entries if "pybind11" in e["command"] and "/src/bindings/" in e["file"]]
    with tempfile.TemporaryDirectory() as scratch:
        work = pathlib.Path(scratch)
        probes = [(tests[0], "")] if tests else []
        if module:
            probes.append((module[0], "#include <pybind11/pybind11.h>\n#include <pybind11/stl.h>"))
        for entry, extra in probes:
            status, output = compile_probe(entry, THIRD_PARTY_PROBE.format(extra=extra), work)
            if status != 0 or "warning:" in output:
                faults.append(f"third-party headers warn with the flags of {entry['file']}:\n{output}")
            if werror:
                status, output = compile_probe(entry, WARNING_PROBE, work)
                if status == 0:
                    faults.append(f"a warning does not stop a unit compiled as {entry['file']}:\n{output}")
    if not tests:
        faults.append("no C++ test unit in the compile commands")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
