"""The qasm build checks and the layer check find what they are meant to find, and
nothing in code that keeps their rules: small C++ texts, each with the faults a check
must report."""
import pathlib
import sys

from check_catch_handlers import catch_all_handlers
from check_error_numbers import raw_numbers
import tempfile

from check_folder_layers import faults_in, main as check_layers
from check_function_length import MAX_LINES, long_functions

FILE = pathlib.PurePosixPath("execution/example.cpp")


def body(lines):
    return "\n".join(["  x += 1;"] * lines)


# (check, text, how many faults it must report)
CASES = [
    (long_functions, f"int F(int x) {{\n{body(MAX_LINES - 2)}\n}}\n", 0),
    (long_functions, f"int F(int x) {{\n{body(MAX_LINES - 1)}\n}}\n", 1),
    (long_functions, f"namespace a {{\nstruct S {{\n  int G() const {{\n{body(MAX_LINES)}\n  }}\n}};\n}}\n", 1),
    (long_functions, f"S::S(int x) : a_(x), b_{{x}} {{\n{body(MAX_LINES)}\n}}\n", 1),
    (long_functions, f"const int kTable[] = {{\n{body(MAX_LINES)}\n}};\nint H() {{ return 1; }}\n", 0),
    (long_functions, f"// {{ in a comment\nint F() {{\n  const char* s = \"{{\";\n{body(MAX_LINES)}\n}}\n", 1),
    (catch_all_handlers, "void F() { try { G(); } catch (const std::exception&) { error_code = 87; } }", 1),
    (catch_all_handlers, "void F() { try { G(); } catch (...) { return Fail(code::kInvalidArrayIndex, s); } }", 1),
    (catch_all_handlers, "void F() { try { G(); } catch (std::exception& e) { Report(qasm_code::kNoError); } }", 1),
    (catch_all_handlers, "void F() { try { G(); } catch (...) { undo(); throw; } }", 1),
    (catch_all_handlers, "void F() { try { G(); } catch (const std::exception& e) {\n"
                            "  if (r.error_code == qasm_code::kNotQasm2Compliant) return H();\n"
                            "  throw Refusal(e.what()); } }", 1),
    (catch_all_handlers, "void F() { try { G(); } catch (const RunTimeError&) { error_code = 87; } }", 0),
    (catch_all_handlers, "void F() { try { G(); } catch (const std::bad_alloc&) { throw; } }", 0),
    (catch_all_handlers, "// catch (...) in a comment\nconst char* s = \"catch (...)\";", 0),
    (raw_numbers, "bool F() { return Fail(19); }", 1),
    (raw_numbers, "bool F() { return FailAt(3, t) || Refuse(41).code; }", 2),
    (raw_numbers, "void F() { error_code = 87; if (errorCode == 41 || 12 != failure.code) {} }", 3),
    (raw_numbers, "void F() { error_code = 0; Fail(qasm_code::kDivideByZero); int x = Count(3); }", 0),
    (raw_numbers, "// Fail(19) in a comment\nconst char* s = \"error_code = 3\";", 0),
]

# (file under src/, text, how many faults the layer check must report)
LAYER_CASES = [
    ("gates/table.cpp", '#include "foundation/errors.hpp"\n#include <vector>\n#include "table.hpp"', 0),
    ("gates/table.cpp", '#include "circuit/circuit.hpp"', 1),
    ("qasm/syntax/parser.cpp", '#include "qasm/values/value.hpp"\n#include "qasm/codes.hpp"\n'
                               '#include "circuit/circuit.hpp"', 0),
    ("qasm/values/value.cpp", '#include "qasm/syntax/parser.hpp"\n#include "qasm/execution/run.hpp"', 2),
    ("qasm/values/value.cpp", '#include "backend/job.hpp"', 1),
    ("engine/cpu/state.cpp", '#include "engine/cuda/state.hpp"', 1),
    ("engine/state.cpp", '#include "engine/cpu/state.hpp"', 1),
    ("engine/cuda/state.cpp", '#include "engine/cpu/state.hpp"', 1),
    ("backend/run.cpp", '#include "engine/cpu/state.hpp"\n#include "qasm/syntax/parser.hpp"', 0),
    ("qasm/qasm2/import.cpp", '#include "qasm/execution/run.hpp"\n#include "qasm/syntax/parser.hpp"\n'
                              '#include "qasm/codes.hpp"\n#include "circuit/circuit.hpp"', 0),
    ("qasm/execution/run.cpp", '#include "qasm/qasm2/import.hpp"', 1),
    ("qasm/syntax/parser.cpp", '#include "qasm/qasm2/import.hpp"', 1),
    ("qasm/qasm2/import.cpp", '#include "backend/job.hpp"', 1),
    ("qasm/qasm3/reader.cpp", "", 1),
    ("engine/gpu/state.cpp", "", 1),
    ("widgets/state.cpp", "", 1),
]


def main():
    failures = 0
    for check, text, expected in CASES:
        found = check(FILE, text)
        if len(found) != expected:
            failures += 1
            print(f"{check.__name__}: {len(found)} fault(s) where {expected} belong, in:\n{text}\n{found}\n")
    for file, text, expected in LAYER_CASES:
        found = faults_in(pathlib.PurePosixPath(file), text)
        if len(found) != expected:
            failures += 1
            print(f"{file}: {len(found)} layer fault(s) where {expected} belong, in:\n{text}\n{found}\n")
    # The layer check fails, not passes, when it has nothing to check.
    with tempfile.TemporaryDirectory() as root:
        empty_src = pathlib.Path(root) / "empty" / "src"
        empty_src.mkdir(parents=True)
        for arguments in ([], [str(pathlib.Path(root) / "missing")], [str(empty_src.parent)]):
            if check_layers(arguments) != 1:
                failures += 1
                print(f"the layer check passed with nothing to check: {arguments}")
    cases = len(CASES) + len(LAYER_CASES) + 3
    print(f"{cases - failures} of {cases} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
