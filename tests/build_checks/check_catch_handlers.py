"""Checks that the OpenQASM front end (src/qasm) has no catch-all handler: no
`catch (...)` and no handler of std::exception itself (any const, reference or
name). A step catches the exceptions it expects (RunTimeError of a refused gate,
std::bad_alloc of a budget, std::invalid_argument of a number conversion) and
lets every other one pass, so that a programming error (std::out_of_range from
.at(), a failed allocation where none is expected) is never turned into a
user's error code or a quiet change of what runs."""
import re
import sys

from qasm_sources import code_only, line_of, run_check

CATCH_ALL = re.compile(r"\bcatch\s*\(\s*(?:\.\.\.|(?:const\s+)?(?:::)?std::exception\s*(?:const\s*)?&?\s*\w*)\s*\)")


def catch_all_handlers(relative, text):
    code = code_only(text)
    return [f"src/qasm/{relative}:{line_of(code, found.start())}: a catch-all handler; "
            f"catch the exceptions the step expects and let the others pass"
            for found in CATCH_ALL.finditer(code)]


def main(source_root):
    return run_check(source_root, catch_all_handlers, "no catch (...) and no catch (std::exception)")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
