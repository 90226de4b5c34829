"""Checks that the OpenQASM front end (src/qasm) names its error codes from the
table in src/qasm/openqasm_error_codes.hpp instead of writing their numbers. Two forms
are faults:
- a literal number as the first argument of a call or brace initialisation
  whose name says it takes a code: a name ending in Fail, FailAt, Failure,
  Refuse, Error, Warning or Diagnostic (Fail(19), FailAt(3, t),
  ValueError{41}, ReportEntryError(89, text), ReportWarning(29));
- a literal number assigned to, or compared with, a variable or member whose
  name ends in "code" (error_code = 87, errorCode == 41, .code != 12).
The literal 0, the absence of a code, may stay. The table itself is the one
place where the numbers are written."""
import re
import sys

from qasm_sources import code_only, line_of, run_check

TABLE = "openqasm_error_codes.hpp"
NUMBER = r"(?:0[xX][0-9a-fA-F]+|[1-9][0-9']*|0[0-7]+)[uUlL]*"
CODE_CALL = re.compile(r"\b(\w*(?:Fail|FailAt|Failure|Refuse|Error|Warning|Diagnostic))\s*[({]\s*(" + NUMBER + r")\s*[,)}]")
CODE_VARIABLE = re.compile(r"\b(\w*[cC]ode_?)\s*(=|==|!=)\s*(" + NUMBER + r")\b(?!\s*[.\w])")
NUMBER_THEN_CODE = re.compile(r"\b(" + NUMBER + r")\s*(==|!=)\s*((?:\w+(?:\.|->))*\w*[cC]ode_?)\b")


def raw_numbers(relative, text):
    if relative.name == TABLE:
        return []
    code = code_only(text)
    faults = []
    for found in CODE_CALL.finditer(code):
        faults.append(f"src/qasm/{relative}:{line_of(code, found.start())}: {found.group(1)} is given the number "
                      f"{found.group(2)}: name the code")
    for found in CODE_VARIABLE.finditer(code):
        faults.append(f"src/qasm/{relative}:{line_of(code, found.start())}: {found.group(1)} {found.group(2)} "
                      f"{found.group(3)}: name the code")
    for found in NUMBER_THEN_CODE.finditer(code):
        faults.append(f"src/qasm/{relative}:{line_of(code, found.start())}: {found.group(1)} {found.group(2)} "
                      f"{found.group(3)}: name the code")
    return faults


def main(source_root):
    return run_check(source_root, raw_numbers, f"no error number outside src/qasm/{TABLE}; use its names")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
