"""Checks that no catch-all handler of the OpenQASM front end (src/qasm) turns an
unexpected exception into a user's error code: a programming error (std::out_of_range from
.at(), a failed allocation where none is expected) must stay one.

The rule. A catch-all handler is `catch (...)` or a handler of std::exception
itself (any const, reference or name). Its body is a fault when it gives a
code: it names a code of the table (kSomething, qasm_code::...), writes a
number or a code into a variable whose name ends in "code", or calls a
function that reports a code (Fail, FailAt, Failure, Refuse, Report...Error).
Everything else stays allowed, in particular:
- cleaning up and rethrowing (`throw;`, std::rethrow_exception);
- translating at an entry point: throwing another exception that carries the
  caught one on (its what()), as the Python entry points do;
- handlers of the exceptions a step expects (RunTimeError of a refused gate,
  std::bad_alloc of a budget, std::invalid_argument of a number conversion),
  which are not catch-alls and may give their own code."""
import re
import sys

from qasm_sources import code_only, line_of, matching_brace, run_check

COMPARISON = re.compile(r"[=!]=\s*(?:qasm_code::|code::)?k[A-Z]\w*|\b(?:qasm_code::|code::)?k[A-Z]\w*\s*[=!]=")
CATCH_ALL = re.compile(r"\bcatch\s*\(\s*(?:\.\.\.|(?:const\s+)?(?:::)?std::exception\s*(?:const\s*)?&?\s*\w*)\s*\)\s*\{")
GIVES_A_CODE = [
    (re.compile(r"\bqasm_code::|\bcode::k[A-Z]|\bk[A-Z]\w*(?:Expected|Error|Supported|Mismatch|Found)\b"),
     "names a code"),
    (re.compile(r"\w*[cC]ode_?\s*=(?!=)"), "sets a code"),
    (re.compile(r"\b(?:Fail|FailAt|Failure|Refuse|Report\w*Error)\s*\("), "reports a code"),
]


def handlers_giving_codes(relative, text):
    code = code_only(text)
    faults = []
    for found in CATCH_ALL.finditer(code):
        opening = found.end() - 1
        body = COMPARISON.sub(" ", code[opening:matching_brace(code, opening) + 1])
        for pattern, what in GIVES_A_CODE:
            if pattern.search(body):
                faults.append(f"src/qasm/{relative}:{line_of(code, found.start())}: a catch-all handler {what}; "
                              f"catch the exception the step expects, or let it pass")
                break
    return faults


def main(source_root):
    return run_check(source_root, handlers_giving_codes,
                     "no catch (...) or catch (std::exception) that maps to a user's error code")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
