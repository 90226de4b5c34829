"""The sources of the OpenQASM front end that the qasm build checks read, and a
plain reading of C++ text that those checks share (no compiler: comments,
literals and preprocessor lines blanked, braces matched)."""
import pathlib
import re

# The statement reader being replaced by the tree front end: its files are left
# out of the checks until they are deleted (then this list is emptied).
OLD_READER_FILES = [
    "openqasm.cpp",
    "openqasm_angle_expressions.cpp",
    "openqasm_angle_primary.cpp",
    "openqasm_array_declarations.cpp",
    "openqasm_array_expressions.cpp",
    "openqasm_array_expressions.hpp",
    "openqasm_assignments.cpp",
    "openqasm_bit_declarations.cpp",
    "openqasm_bit_string_expressions.cpp",
    "openqasm_bit_string_primary.cpp",
    "openqasm_bool_expressions.cpp",
    "openqasm_circuit_runs.cpp",
    "openqasm_complex_declarations.cpp",
    "openqasm_complex_expressions.cpp",
    "openqasm_complex_primary.cpp",
    "openqasm_control_flow.cpp",
    "openqasm_declarations.cpp",
    "openqasm_element_conversion.cpp",
    "openqasm_evaluation.cpp",
    "openqasm_evaluation.hpp",
    "openqasm_float64_builtins.cpp",
    "openqasm_float64_expressions.cpp",
    "openqasm_float64_primary.cpp",
    "openqasm_gate_calls.cpp",
    "openqasm_index_operands.cpp",
    "openqasm_initializer_list.hpp",
    "openqasm_let.cpp",
    "openqasm_level_walk.hpp",
    "openqasm_lexer.cpp",
    "openqasm_literals.cpp",
    "openqasm_literals.hpp",
    "openqasm_loops.cpp",
    "openqasm_measure_reset.cpp",
    "openqasm_name_operands.cpp",
    "openqasm_operands.cpp",
    "openqasm_pending_initializers.cpp",
    "openqasm_prescan.cpp",
    "openqasm_primary_cases.cpp",
    "openqasm_primary_cases.hpp",
    "openqasm_print.cpp",
    "openqasm_program_runner.cpp",
    "openqasm_scalar_declarations.cpp",
    "openqasm_scopes.cpp",
    "openqasm_statement_dispatch.cpp",
    "openqasm_subroutines.cpp",
    "openqasm_token_skipping.cpp",
    "openqasm_uint64_builtins.cpp",
    "openqasm_uint64_expressions.cpp",
    "openqasm_uint64_primary.cpp",
    "openqasm_user_gates.cpp",
]

SUFFIXES = {".cpp", ".hpp", ".h"}


def checked_files(source_root):
    """(path relative to src/qasm, text) of every file of src/qasm but the old reader's."""
    qasm = pathlib.Path(source_root) / "src" / "qasm"
    for path in sorted(p for p in qasm.rglob("*") if p.suffix in SUFFIXES):
        relative = path.relative_to(qasm)
        if relative.as_posix() not in OLD_READER_FILES:
            yield relative, path.read_text(encoding="utf-8", errors="replace")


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


def run_check(source_root, find_faults, rule):
    """Prints the faults find_faults(relative path, text) gives over every checked
    file and the rule they break; the exit status: 1 when there are any."""
    faults = []
    for relative, text in checked_files(source_root):
        faults += find_faults(relative, text)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} place(s) break the rule: {rule}")
    return 1 if faults else 0
