"""Checks that no function of the sources (src/) spans more than
60 lines, counted from the first line of its declaration to its closing brace,
blank and comment lines included. Functions defined in class bodies count alike; a lambda is part
of the function it is written in. A plain reading of the text, without a
compiler: braces are matched after comments and literals are blanked."""
import re
import sys

from qasm_sources import code_only, line_of, matching_brace, run_check

MAX_LINES = 60

TEMPLATE_ARGUMENTS = re.compile(r"<[^<>;{}()]*>")
SCOPE_HEAD = re.compile(r"(?:^|[\s;])(?:namespace|extern)\b|^\s*(?:template\s*)?(?:class|struct|union)\b[^()]*$")
ENUM_HEAD = re.compile(r"^\s*enum\b")
QUALIFIERS = r"(?:\s*(?:const|noexcept|override|final|mutable|volatile|&&|&|noexcept\s*\([^()]*\)))*"
FUNCTION_HEAD = re.compile(r"\)" + QUALIFIERS + r"\s*(?:->[^{;=]+)?\s*$")
INITIALISER_LIST = re.compile(r"\)" + QUALIFIERS + r"\s*:(?!:)")
NAME_BEFORE_PARENTHESIS = re.compile(r"((?:[A-Za-z_~][\w]*::)*(?:operator\s*(?:\(\)|[^\s(]+)|~?[A-Za-z_]\w*))\s*\(")


def without_templates(text):
    previous = None
    while previous != text:
        previous, text = text, TEMPLATE_ARGUMENTS.sub("", text)
    return text


def function_name(head):
    found = NAME_BEFORE_PARENTHESIS.search(head)
    return found.group(1) if found else "lambda"


def long_functions(relative, text):
    code = code_only(text)
    faults = []
    head_start, index = 0, 0
    while index < len(code):
        char = code[index]
        if char in ";}":
            head_start = index + 1
        elif char == "{":
            head = without_templates(code[head_start:index])
            if SCOPE_HEAD.search(head):
                head_start = index + 1  # namespaces and class bodies hold functions
            elif INITIALISER_LIST.search(head) and re.search(r"[\w>]\s*$", head):
                index = matching_brace(code, index)  # a member's brace initialiser
            elif FUNCTION_HEAD.search(head) or INITIALISER_LIST.search(head):
                end = matching_brace(code, index)
                first = head_start + len(code[head_start:index]) - len(code[head_start:index].lstrip())
                lines = line_of(code, end) - line_of(code, first) + 1
                if lines > MAX_LINES:
                    faults.append(f"src/{relative}:{line_of(code, first)}: {function_name(head)} "
                                  f"spans {lines} lines (at most {MAX_LINES})")
                index, head_start = end, end + 1
            else:
                # Data (an initialiser, an enum): the statement goes on to its ';'.
                index = matching_brace(code, index)
                if ENUM_HEAD.search(head):
                    head_start = index + 1
        index += 1
    return faults


def main(source_root):
    return run_check(source_root, long_functions, f"no function over {MAX_LINES} lines; split it by meaning", "src")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
