"""Checks the names of the data members declared in the headers under src/: lower
snake_case, with a trailing underscore on private and protected members and none on
public ones. Static members and constants are not checked, nor a line marked
NOLINT(readability-identifier-naming) or inside NOLINTBEGIN/NOLINTEND (names fixed
from outside). A plain reading
of class bodies, without a compiler: scripts/apply_member_naming.sh renames."""
import pathlib
import re
import sys

# Folders of src/ not yet renamed.
EXCLUDED = []

HEADER_SUFFIXES = {".hpp", ".h", ".cuh"}
PUBLIC_NAME = re.compile(r"[a-z][a-z0-9_]*[a-z0-9]|[a-z]")
HIDDEN_NAME = re.compile(r"[a-z][a-z0-9_]*_")
KEEP_MARK = "NOLINT(readability-identifier-naming)"
TYPE_HEAD = re.compile(r"(?:\[\[[^\]]*\]\]\s*)*(?:template\s*)?(class|struct|union)\b")
NOT_MEMBER = re.compile(r"^(static|using|typedef|friend|template|enum|class|struct|union|static_assert|"
                        r"public|private|protected)\b|\bstatic\b|\boperator\b|~")
ACCESS = re.compile(r"^(public|private|protected)\s*:(?!:)")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def code_only(text):
    """The text with comments, literals and preprocessor lines blanked, newlines kept."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^\s*#(?:[^\n]*\\\n)*[^\n]*',
                         re.DOTALL | re.MULTILINE)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def without_templates(text):
    previous = None
    while previous != text:
        previous, text = text, re.sub(r"<[^<>;{}]*>", "", text)
    return text


def member_names(statement):
    """The names a class-level statement declares as non-static data members."""
    statement = re.sub(r"\[\[.*?\]\]|\balignas\s*\([^)]*\)", "", statement).strip()
    if not statement or NOT_MEMBER.search(statement):
        return []
    statement = re.split(r"(?<![=!<>])=(?!=)|\{", statement, maxsplit=1)[0]
    statement = without_templates(statement)
    if "(" in statement:
        return []
    names = []
    for part in statement.split(","):
        part = re.sub(r"\[[^\]]*\]|:\s*\d+\s*$", "", part)
        found = IDENTIFIER.findall(part)
        if found:
            names.append(found[-1])
    return names if len(IDENTIFIER.findall(statement.split(",")[0])) > 1 else []


def faults_in(path, text):
    kept_lines, keeping = set(), False
    for number, line in enumerate(text.splitlines(), 1):
        keeping = keeping or "NOLINTBEGIN(readability-identifier-naming)" in line
        if keeping or KEEP_MARK in line:
            kept_lines.add(number)
        keeping = keeping and "NOLINTEND(readability-identifier-naming)" not in line
    code = code_only(text)
    frames = [{"class": False}]  # each: class body or not, its access
    statement, start = [], 0
    faults = []

    def line_of(index):
        return code.count("\n", 0, index) + 1

    index = 0
    while index < len(code):
        char = code[index]
        frame = frames[-1]
        if char == "{":
            head = "".join(statement).strip()
            kind = TYPE_HEAD.match(without_templates(head)) if not re.match(r"enum\b", head) else None
            if kind:
                frames.append({"class": True, "access": "private" if kind.group(1) == "class" else "public",
                               "resume": False})
                statement = []
            else:
                frames.append({"class": False, "resume": frame["class"]})
                if frame["class"]:
                    statement.append("{}")
                else:
                    statement = []
        elif char == "}":
            closed = frames.pop() if len(frames) > 1 else frame
            following = code[index + 1:].lstrip()[:1]
            if closed.get("resume") and following in {";", ","}:
                pass  # a brace initialiser: the statement goes on
            else:
                statement = []
                if following == ";" and closed["class"]:
                    index = code.index(";", index)
            start = index + 1
        elif char == ";":
            if frame["class"]:
                for name in member_names("".join(statement)):
                    number = line_of(index)
                    if number in kept_lines:
                        continue
                    hidden = frame["access"] != "public"
                    rule = HIDDEN_NAME if hidden else PUBLIC_NAME
                    if not rule.fullmatch(name):
                        style = "lower_snake_case_" if hidden else "lower_snake_case"
                        faults.append(f"{path}:{number}: {frame['access']} member '{name}' is not {style}")
            statement, start = [], index + 1
        elif char == ":" and frame["class"] and ACCESS.match("".join(statement).strip() + ":"):
            frame["access"] = ACCESS.match("".join(statement).strip() + ":").group(1)
            statement, start = [], index + 1
        else:
            statement.append(char)
            if not statement[0].strip():
                statement, start = [], index + 1
        index += 1
    return faults


def main(source_root):
    src = pathlib.Path(source_root) / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        relative = path.relative_to(src)
        if path.suffix not in HEADER_SUFFIXES or relative.parts[0] in EXCLUDED:
            continue
        faults += faults_in(relative, path.read_text(encoding="utf-8", errors="replace"))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
