"""The sources that the build checks read (the OpenQASM front end, or all of src/),
and a plain reading of C++ text that those checks share (no compiler: comments,
literals and preprocessor lines blanked, braces matched)."""
import pathlib
import re

SUFFIXES = {".cpp", ".hpp", ".h", ".cu"}


def checked_files(source_root, folder="src/qasm"):
    """(path relative to folder, text) of every source file below folder."""
    top = pathlib.Path(source_root) / folder
    for path in sorted(p for p in top.rglob("*") if p.suffix in SUFFIXES):
        yield path.relative_to(top), path.read_text(encoding="utf-8", errors="replace")


def code_only(text):
    """The text with comments, literals and preprocessor lines blanked, newlines kept.
    A character literal keeps its quotes so that '{' does not read as a brace."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
                         r'|^\s*#(?:[^\n]*\\\n)*[^\n]*', re.DOTALL | re.MULTILINE)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def line_of(text, index):
    return text.count("\n", 0, index) + 1


def matching_brace(code, opening):
    """The index of the brace that closes the one at opening."""
    depth = 0
    for index in range(opening, len(code)):
        if code[index] == "{":
            depth += 1
        elif code[index] == "}":
            depth -= 1
            if depth == 0:
                return index
    return len(code) - 1


def run_check(source_root, find_faults, rule, folder="src/qasm"):
    """Prints the faults find_faults(relative path, text) gives over every file below
    folder and the rule they break; the exit status: 1 when there are any."""
    faults = []
    for relative, text in checked_files(source_root, folder):
        faults += find_faults(relative, text)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} place(s) break the rule: {rule}")
    return 1 if faults else 0
