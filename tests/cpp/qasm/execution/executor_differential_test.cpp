// The tree executor against today's statement reader: the same printed text,
// the same refusal code and line, for the public example programs, the
// language corpus and a table of small programs per statement form. Where
// the two differ and the language sides with the executor, the case is in
// the table of known differences with the language's result worked out by
// hand; the corpus's own expected codes are checked as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "qasm/execution/executor_test_support.hpp"

namespace zentrix::execution_test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so line endings reach the readers unchanged; a file that
// cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// One program to run through both paths; the name labels failures and is the key looked up in both
// tables of known differences.
struct Program {
  std::string name;
  std::string text;
  int32_t expected_code = -1;  // the corpus's "expect: error N"; -1: none stated
};

// Statements one per line after the version line, so that lines are
// comparable.
std::string AsLines(const std::string& statements) {
  std::string text = "OPENQASM 3.0;\n";
  // Splits after every semicolon, including those inside braces, so each statement of an if, loop
  // or subroutine body gets its own line; the space after a semicolon stays at the start of the
  // next line.
  for (const char c : statements) {
    text += c;
    if (c == ';') text += '\n';
  }
  return text;
}

// Each row is a name and its statements. The names are keys into KnownDifferences and
// KnownCircuitDifferences, so renaming a row drops its known difference and the case is then
// compared strictly.
const std::vector<Program>& StatementForms() {
  // Built once, on the first call, and handed out by reference for the rest of the run.
  static const std::vector<Program> programs = [] {
    const std::pair<const char*, const char*> rows[] = {
        {"int arithmetic", "int a = 7; int b = a * 3 - 1; print(b);"},
        {"uint wraps", "uint[8] k = 255; k += 1; print(k);"},
        {"int wraps", "int[8] g = 127; g += 1; print(g);"},
        {"int to uint", "int[8] d = -1; uint[8] w = d; print(w);"},
        {"uint to int", "uint[8] a = 255; int[8] b = a; print(b);"},
        {"bit string to int", "int[3] w = \"100\"; print(w);"},
        {"cast truncates", "float[64] f = int(2.7); print(f);"},
        {"cast wraps", "uint[8] u = uint[8](300); print(u);"},
        {"modulo", "int n = 5 % 3; print(n);"},
        {"bitwise not", "int n = ~5; print(n);"},
        {"power binds tighter", "int n = -2 ** 2; print(n);"},
        {"integer division", "float[64] f = 3 / 2; print(f);"},
        {"float print", "float[64] f = 1.5; print(f);"},
        {"float32 print", "float[32] f = 0.1; print(f);"},
        {"complex print", "complex[float[64]] v = 1.0 + 2.0im; print(v);"},
        {"bool print", "bool b = true; bool c = !b; print(b, c);"},
        {"bit register print", "bit[4] c = \"0101\"; print(c);"},
        {"bit print", "bit c = 1; print(c);"},
        {"array print", "array[int[32], 3] a = {1, 2, 3}; print(a);"},
        {"array element", "array[int[32], 3] a = {1, 2, 3}; a[1] = 7; print(a[1]);"},
        {"angle print", "angle[8] th = pi; print(th);"},
        {"text print", "print(\"hello\\n\");"},
        {"number print", "print(1.5);"},
        {"expression print", "print(2 * pi);"},
        {"if else", "int a = 3; if (a > 2) { a = 1; } else { a = 2; } print(a);"},
        {"while", "int i = 0; int acc = 0; while (i < 5) { acc += i; i += 1; } print(acc);"},
        {"for range", "int acc = 0; for int i in [0:4] { acc += i; } print(acc);"},
        {"for range step", "int acc = 0; for int i in [0:2:8] { acc += i; } print(acc);"},
        {"for negative range", "int acc = 0; for int i in [-3:3] { acc += i; } print(acc);"},
        {"for set", "int acc = 0; for int i in {1, 5, 9} { acc += i; } print(acc);"},
        {"for array", "array[int[32], 3] a = {4, 5, 6}; int acc = 0; for int v in a { acc += v; } print(acc);"},
        {"break", "int acc = 0; for int i in [0:9] { if (i == 3) break; acc += i; } print(acc);"},
        {"continue", "int acc = 0; for int i in [0:4] { if (i == 2) continue; acc += i; } print(acc);"},
        {"end", "int a = 1; print(a); end; print(a);"},
        {"switch", "int a = 2; int r = 0; switch (a) { case 1 { r = 10; } case 2, 3 { r = 20; } default { r = 30; } } print(r);"},
        {"switch default", "int a = 9; int r = 0; switch (a) { case 1 { r = 10; } default { r = 30; } } print(r);"},
        {"subroutine", "def add(int a, int b) -> int { return a + b; } int r = add(2, 3); print(r);"},
        {"subroutine recursion", "def f(int n) -> int { if (n <= 1) { return 1; } return n * f(n - 1); } int r = f(5); print(r);"},
        {"subroutine without value", "int g = 0; def f() { return; } f(); print(g);"},
        {"const", "const int c = 4; int a = c * 2; print(a);"},
        {"assign to const", "const int c = 4; c = 5;"},
        {"duplicate", "int a = 1; int a = 2;"},
        {"shadowing", "int a = 1; { int a = 2; } print(a);"},
        {"undefined name", "int a = b + 1;"},
        {"division by zero", "int a = 1 / 0;"},
        {"builtin function", "float[64] f = sqrt(16.0); print(f);"},
        {"sizeof", "array[int[8], 4] a; uint n = sizeof(a); print(n);"},
        {"bit slice", "bit[4] c = \"1010\"; bit[2] d = c[1:2]; print(d);"},
        {"int bit", "int[8] a = 5; bit b = a[0]; print(b);"},
        {"shift", "int a = 1 << 4; print(a);"},
        {"compound power", "int a = 3; a **= 2; print(a);"},
        {"brace list assigned to an array", "array[int, 3] a; a = {1, -2, 3}; print(a);"},
        {"brace list assigned to a register", "bit[3] c; c = {1, 0, 0}; print(c);"},
        {"brace list longer than its target", "array[int, 2] a; a = {1, 2, 3};"},
        {"bit string of another width assigned", "bit[2] c; c = \"1\";"},
        {"bit string into a wider register", "bit[4] c = \"11\"; bit[2] d = \"1101\"; print(c, d);"},
        {"compound operator of another type", "float f; f &= 1;"},
        {"compound operator on bool", "bool b; b |= true;"},
        {"scalar initialising an array", "array[int, 2] a = 1.5;"},
        {"angle width out of range", "angle[65] a;"},
        {"print of a quoted variable name", "int n = 3; print(\"n\", \"m\");"},
        {"unsigned declared negative", "uint w = 2 - 3;"},
        {"output of an integer", "output int n;"},
        {"register shifted by a narrower string", "bit[4] c = \"0011\"; c <<= \"01\";"},
        {"break outside loop", "break;"},
        {"return outside subroutine", "return;"},
        {"return in a block outside subroutine", "int a = 1; if (a == 1) { return; }"},
        {"delay warns", "qubit q; delay[100ns] q; print(1);"},
        {"extern warns", "qubit q; extern f(int) -> int; print(2);"},
        {"delay warns on every pass", "qubit q; for int i in [0:1] { delay[10ns] q; }"},
        {"no qubits warn", "int a = 1; print(a);"},
        {"bit alias", "bit[4] m = \"1010\"; let low = m[0:1]; print(low); print(low[1]);"},
        {"bit alias writes through", "bit[4] m; let mid = m[1:2]; mid = \"11\"; print(m);"},
        {"bit alias element write", "bit[4] m; let mid = m[1:2]; mid[1] = 1; print(m);"},
        {"bit alias follows its bits", "bit[4] m; let mid = m[1:2]; m[2] = 1; print(mid);"},
        {"bit alias concatenation", "bit[2] a = \"01\"; bit[2] b = \"10\"; let c = a ++ b[1]; print(c);"},
        {"bit alias of an alias", "bit[4] m = \"0110\"; let a = m[1:3]; let b = a[{2, 0}]; print(b);"},
        {"bit alias of a bit", "bit b = 1; bit[2] m = \"10\"; let c = b ++ m; print(c);"},
        {"bit alias with a set", "bit[4] m = \"0011\"; let picked = m[{3, 0}]; picked[0] = 1; print(m);"},
        {"let of an int", "qubit q; int n = 3; let a = n;"},
        {"bit alias of a single bit", "qubit q; bit b = 1; let a = b; print(a); a = 0; print(b);"},
        {"bit alias compared and indexed",
         "qubit q; bit[4] m = \"1100\"; let a = m[1:2]; if (a == \"10\") { print(1); } print(a[0], a[-1]);"},
        {"bit alias measured", "qubit[2] q; bit[4] m; let a = m[1:2]; measure q -> a; print(m);"},
        {"bit alias index out of range", "qubit q; bit[4] m; let a = m[7];"},
        {"bit alias set out of range", "qubit q; bit[4] m; let a = m[{7}];"},
        {"bit alias in a subroutine",
         "qubit q; def f(bit[3] c) -> int { let lo = c[0:1]; lo = \"11\"; return int(c); } print(f(\"100\"));"},
        {"let of qubits and bits", "qubit[2] q; bit[2] m; let d = q ++ m;"},
        {"let of bits and qubits", "qubit[2] q; bit[2] m; let e = m ++ q;"},
        {"let of a name taken", "qubit q; bit[2] m; let m = m[0];"},
        {"stdgates name as a register", "include \"stdgates.inc\"; qubit[2] x;"},
        {"stdgates name as a scalar", "include \"stdgates.inc\"; qubit q; int h = 1;"},
        {"stdgates name as a subroutine", "include \"stdgates.inc\"; qubit q; def x() { }"},
        {"gate word declared and applied", "qubit[2] x; x x[0];"},
        {"library gate word as a scalar", "qubit q; int rzz = 2; print(rzz);"},
        {"gate word as a register, nothing included", "qubit[2] x; print(1);"},
        {"gate word as a scalar, nothing included", "qubit q; int h = 3; print(h);"},
        {"block name shadows a gate", "include \"stdgates.inc\"; qubit q; if (true) { int x = 2; print(x); }"},
        {"parameter shadows a gate",
         "include \"stdgates.inc\"; qubit q; def f(int h) -> int { return h + 1; } print(f(2));"},
        {"loop variable shadows a gate",
         "include \"stdgates.inc\"; qubit q; int acc = 0; for int h in [0:2] { acc += h; } print(acc);"},
        {"measure without target", "qubit[2] q; measure q; measure q[0]; print(1);"},
        {"array of bit registers", "qubit q; array[bit[4], 2] a;"},
        {"variable applied as a gate", "qubit q; int foo = 1; foo q;"},
        {"library gate word hidden by a variable", "qubit q; int rzz = 1; rzz(0.1) q, q;"},
        {"block name hides a gate", "include \"stdgates.inc\"; qubit q; if (true) { int x = 1; x q; }"},
        {"qubit declared in a block", "qubit q; if (true) { qubit[2] r; }"},
        {"qubit declared in a subroutine", "qubit q; def f() { qubit r; } f();"},
        {"gate indexes its qubit argument", "gate g a { U(0, 0, 0) a; U(0, 0, 0) a[0]; } qubit[2] q;"},
        {"subroutine with too few arguments", "def f(int a, int b) -> int { return a + b; } int r = f(1);"},
        {"subroutine called as a gate", "def f(qubit[2] w, qubit v) { print(1); } qubit[2] q; qubit v; f q, v;"},
        {"subroutine called as a gate with an argument short",
         "def f(int n, qubit[2] w) { print(n); } qubit[2] q; f(3, q); f(3) q;"},
        {"qubit and measure", "qubit[2] q; bit[2] c; c = measure q; print(c);"},
        {"measure arrow", "qubit q; bit c; measure q -> c; if (c == 1) { print(c); }"},
        {"measure into elements", "qubit[3] q; bit[3] c; c[0] = measure q[2]; c[1:2] = measure q[0:1];"},
        {"measure declaration", "qubit[2] q; bit[2] c = measure q;"},
        {"measure arrow register", "qubit[2] q; bit[2] c; measure q -> c;"},
        {"measure size mismatch", "qubit[2] q; bit[3] c; measure q -> c;"},
        {"measure assignment size mismatch", "qubit[3] q; bit[3] c; c[0:1] = measure q;"},
        {"measure one bit from a register", "qubit[3] q; bit[3] c; c[0] = measure q;"},
        {"measure declaration size mismatch", "qubit[3] q; bit[2] c = measure q;"},
        {"bit registers in order", "qubit q; bit a; bit[2] b; int i; bit[3] d; measure q -> d[1];"},
        {"reset and barrier", "qubit[2] q; qubit anc; reset q; barrier q[0], anc; barrier;"},
        {"modifiers on built-ins",
         "include \"stdgates.inc\"; qubit[3] q; inv @ s q[0]; pow(2) @ t q[1]; negctrl @ x q[0], q[1]; "
         "ctrl(2) @ x q[0], q[1], q[2]; ctrl @ rz(0.5) q[2], q[0]; inv @ ctrl @ sx q[0], q[1]; gphase(0.25);"},
        {"broadcast", "include \"stdgates.inc\"; qubit[2] a; qubit[2] b; cx a, b; rz(0.1) a; ctrl @ h a, b;"},
        {"wrong value count", "include \"stdgates.inc\"; qubit q; rz(0.1, 0.2) q;"},
        {"wrong operand count", "include \"stdgates.inc\"; qubit[2] q; cx q[0];"},
        {"unequal broadcast", "include \"stdgates.inc\"; qubit[2] a; qubit[3] b; cx a, b;"},
        {"physical qubits", "include \"stdgates.inc\"; h $0; cx $0, $1; bit c; c = measure $1;"},
        {"break in a subroutine", "qubit q; def f() { break; } f();"},
        {"continue leaving a switch", "qubit q; for int i in [0:1] { switch (i) { case 0 { continue; } } }"},
        {"continue leaving a box", "qubit q; for int i in [0:1] { box { continue; } }"},
        {"break leaving a switch",
         "int n = 0; for int i in [0:3] { switch (i) { case 2 { break; } } n += 1; } print(n);"},
        {"two defaults", "qubit q; switch (1) { default { } default { } }"},
        {"repeated case value", "qubit q; switch (1) { case 1 { } case 1 { } }"},
        {"subroutine defined twice", "qubit q; def f() { } def f() { }"},
        {"parameter named twice", "qubit q; def f(int a, int a) { }"},
        {"too many arguments", "qubit q; def f(int a) { } f(1, 2);"},
        {"value returned from a subroutine without a type", "qubit q; def f() { return 1; } f();"},
        {"return inside a block of a subroutine", "qubit q; def f() { if (true) { return; } } f();"},
        {"scalar parameter assigned", "qubit q; def f(int a) { a = 2; } f(1);"},
        {"qubit argument of another size", "qubit[2] q; def f(qubit[2] a) { } f(q[0]);"},
        {"subroutine reaches the program's qubits",
         "include \"stdgates.inc\"; qubit[2] q; def f(int k) { x q[k]; } f(1); print(1);"},
        {"constant shadowing a constant", "qubit q; const int k = 1; for int i in [0:1] { const int k = i; }"},
        {"while without braces", "include \"stdgates.inc\"; qubit q; while (1) x q;"},
        {"bit loop over a range", "qubit q; for bit b in [0:1] { }"},
        {"long else if chain",
         "int v = 3; int r = 0; if (v == 0) r = 1; else if (v == 1) r = 2; else if (v == 2) r = 3; "
         "else if (v == 3) r = 4; else r = 5; print(r);"},
        {"input with a value", "qubit q; input int n = 3;"},
        {"empty qubit register", "qubit[0] q; print(1);"},
    };
    std::vector<Program> list;
    // Rows never state a corpus code, so expected_code stays -1 and only the two runs are
    // compared.
    for (const auto& [name, statements] : rows) list.push_back({name, AsLines(statements)});
    return list;
  }();
  return programs;
}

// Every .qasm file of the examples directory, named by its bare file name, which is also how the
// table of known differences names them ("vqe.qasm").
std::vector<Program> PublicExamples() {
  std::vector<Program> list;
  // Files with any other extension are skipped.
  for (const auto& entry : fs::directory_iterator(fs::path(ZENTRIX_CORPUS_DIR) / "openqasm3-examples")) {
    if (entry.path().extension() == ".qasm") list.push_back({entry.path().filename().string(), ReadText(entry.path())});
  }
  // Directory order is unspecified, so the list is sorted by name to give failures a stable order.
  std::sort(list.begin(), list.end(), [](const Program& a, const Program& b) { return a.name < b.name; });
  return list;
}

// The corpus's blocks: "name:", "expect:", "----", then the program.
std::vector<Program> LanguageCorpus() {
  // The corpus is read whole, and blocks are cut out by searching for their markers.
  const std::string corpus = ReadText(fs::path(ZENTRIX_TEST_DATA_DIR) / "openqasm3/language_corpus/corpus.txt");
  std::vector<Program> list;
  // Each block starts at "====\nname: "; the next search starts one past the current match, so
  // every block is visited once, in file order.
  for (size_t at = corpus.find("====\nname: "); at != std::string::npos; at = corpus.find("====\nname: ", at + 1)) {
    // 11 is the length of "====\nname: ", so nameStart is the first character of the name.
    const size_t nameStart = at + 11;
    const size_t nameEnd = corpus.find('\n', nameStart);
    // The block's "expect: " line is searched from the end of the name line.
    const size_t expect = corpus.find("expect: ", nameEnd);
    // 5 skips "----\n", so the program text starts on the line after the separator.
    const size_t body = corpus.find("----\n", nameEnd) + 5;
    // The last block has no following "====\n": next is npos, and substr then takes the text to
    // the end of the file.
    const size_t next = corpus.find("====\n", body);
    Program program{corpus.substr(nameStart, nameEnd - nameStart), corpus.substr(body, next - body)};
    // 8 skips "expect: " and 6 more skip "error ". For "expect: error 27\n", stoi reads 27 and
    // stops at the newline; any other expectation leaves -1.
    if (corpus.compare(expect + 8, 6, "error ") == 0) program.expected_code = std::stoi(corpus.substr(expect + 14));
    list.push_back(std::move(program));
  }
  return list;
}

// The warning lines of a printed text, and the rest.
std::string SplitWarningLines(const std::string& printed, bool warnings) {
  // Walks the text one line at a time and keeps the lines whose warning status matches the flag.
  std::string kept;
  for (size_t at = 0; at < printed.size();) {
    // A final line without a newline has no '\n' to find; min turns npos into size - 1, so end
    // becomes size and the line is still taken whole. Example: "Warning W1 x\n3": the first line
    // ends at 13, then "3" runs from 13 to 14.
    const size_t end = std::min(printed.find('\n', at), printed.size() - 1) + 1;
    // A line counts as a warning only if it begins with "Warning W"; a line shorter than nine
    // characters never matches.
    if ((printed.compare(at, 9, "Warning W") == 0) == warnings) kept += printed.substr(at, end - at);
    at = end;
  }
  return kept;
}
// Together with WithoutWarningLines, this splits a text into two parts that hold all its lines,
// with warnings first; the order of lines within each part is kept.
std::string WarningLines(const std::string& printed) { return SplitWarningLines(printed, true); }
std::string WithoutWarningLines(const std::string& printed) { return SplitWarningLines(printed, false); }

// Where the executor and today's reader differ, with the language's result
// as worked out by hand from its chapters (C99 integer and cast rules,
// inclusive ranges) or, for refusals, the code of the corpus's table.
struct KnownDifference {
  // The hand-worked result. The rows give it as code, line and printed text, in that order, with
  // code 0 for a run that is not refused.
  Observed language;
  // Streamed with a failed comparison, so a mismatch tells which rule of the language the expected
  // value follows.
  const char* why;
  // The warnings of a run that gets further than today's reader; null: the
  // warnings today's reader gives.
  const char* warnings = nullptr;
};

// One table serves every set of programs, so a corpus block or public example named like a row
// here takes that row's expected result.
const std::map<std::string, KnownDifference>& KnownDifferences() {
  // A matching entry replaces the reader as the reference for both outcome and print. The circuit
  // is then not compared at all.
  static const std::map<std::string, KnownDifference> table = {
      {"uint wraps", {{0, 0, "0"}, "uint[8] holds 8 bits: 255 + 1 wraps to 0"}},
      {"int wraps", {{0, 0, "-128"}, "int[8] holds 8 bits: 127 + 1 wraps to -128"}},
      {"int to uint", {{0, 0, "255"}, "int[8] -1 to uint[8] keeps the bits 11111111"}},
      {"uint to int", {{0, 0, "-1"}, "uint[8] 255 to int[8] keeps the bits: -1"}},
      {"bit string to int", {{0, 0, "-4"}, "bit[3] 100 as int[3] is two's complement -4"}},
      {"cast truncates", {{0, 0, "2.00000000000000000e+00"}, "int(2.7) truncates to 2"}},
      {"cast wraps", {{0, 0, "44"}, "uint[8](300) is 300 mod 256"}},
      {"modulo", {{0, 0, "2"}, "5 % 3 is C's remainder 2"}},
      {"bitwise not", {{0, 0, "-6"}, "~5 is the bitwise complement -6"}},
      {"power binds tighter", {{0, 0, "-4"}, "-2 ** 2 is -(2 ** 2)"}},
      {"integer division", {{0, 0, "1.00000000000000000e+00"}, "3 / 2 of two integers is 1"}},
      {"for negative range", {{0, 0, "0"}, "[-3:3] names -3 ... 3, whose sum is 0"}},
      {"for array", {{0, 0, "15"}, "a loop over an array takes its elements: 4 + 5 + 6"}},
      {"subroutine recursion", {{0, 0, "120"}, "return inside a branch of a subroutine: 5! = 120"}},
      {"compound power", {{0, 0, "9"}, "a **= 2 is a = a ** 2"}},
      {"gate word as a register, nothing included",
       {{0, 0, "1"}, "no gate x is in scope, nor applied: the name is free (today: E1, a reserved word)"}},
      {"gate word as a scalar, nothing included", {{0, 0, "3"}, "no gate h is in scope: the name is free"}},
      {"block name shadows a gate", {{0, 0, "2"}, "a block's own name shadows the global gate x"}},
      {"block name hides a gate",
       {{27, 5, ""}, "in the block x is the int it declares, no gate: x q; applies none "
                     "(today refuses the declaration)"}},
      {"parameter shadows a gate", {{0, 0, "3"}, "a subroutine parameter shadows the global gate h: f(2) is 3"}},
      {"loop variable shadows a gate", {{0, 0, "3"}, "the loop variable shadows the gate h: 0 + 1 + 2"}},
      {"bit alias in a subroutine",
       {{0, 0, "7"}, "lo names bits 0 and 1 of c = 100: writing 11 through it makes c 111, 7"}},
      {"break outside loop", {{76, 2, ""}, "refused at the break statement's own line"}},
      // Public examples: valid programs today's reader refuses early.
      {"vqe.qasm", {{1, 25, ""}, "invalid: the gate entangler of line 25 indexes its qubit argument q[i], "
                                 "which the gates chapter forbids (E1, as the reader refuses an indexed gate "
                                 "qubit); today refuses line 35"}},
      {"cphase.qasm", {{76, 9, ""}, "q is never declared: the gate call lacks its arguments (E76, as for any "
                                   "undeclared gate operand)"}},
      {"the same qubit twice in a subroutine call", {{87, 5, ""}, "the report names the call, not the definition"}},
      {"a definition of a built-in name with other counts",
       {{1, 3, ""}, "refused at the definition's name; today names the line after its body"}},
  };
  return table;
}

// Where the circuits differ, with the language's reason; the classical
// differences above are not compared again.
const std::map<std::string, const char*>& KnownCircuitDifferences() {
  // An entry here still requires the same outcome and print from both runs; only the comparison of
  // the two circuits is skipped.
  static const std::map<std::string, const char*> table = {
      {"ctrl and negctrl on a user gate",
       "ctrl @ g is g's body with every gate under the control: the executor controls each gate (flipping a "
       "negated control around each); today controls the whole body at once. The same unitary, which the "
       "corpus's expected state checks"},
      {"gphase inside a gate body, controlled and inverted",
       "inv @ g runs the body backwards: the controlled rz before the phase on the control; both are "
       "diagonal, so the unitary is today's"},
  };
  return table;
}

// For each program: the corpus code is checked first, then the tree run is compared with the
// hand-worked result where the name has one, or with the reader's run otherwise, and last the
// circuits.
void Compare(const std::vector<Program>& programs, const std::string& includePath = "") {
  for (const Program& program : programs) {
    // Attaches the program's name to every failure raised during this iteration.
    SCOPED_TRACE(program.name);
    const Observed tree = RunTreeExecutor(program.text, includePath);
    // Only corpus blocks state a code; for every other program expected_code is -1 and this check
    // is skipped.
    if (program.expected_code >= 0) EXPECT_EQ(tree.code, program.expected_code);
    const Observed reader = RunStatementReader(program.text, includePath);
    const auto known = KnownDifferences().find(program.name);
    if (known != KnownDifferences().end()) {
      // The language's result, and the warnings today's reader gives on the way.
      Observed language = known->second.language;
      const char* warnings = known->second.warnings;
      // The expected print becomes the warnings, either those the entry gives or those the reader
      // printed, followed by the language's print, since the hand-worked results hold no warning
      // lines.
      language.printed = (warnings != nullptr ? std::string(warnings) : WarningLines(reader.printed)) + language.printed;
      Observed treeOutcome = tree;
      // The tree's warnings are moved to the front to line up with the expected text: "1\nWarning
      // W...\n" becomes "Warning W...\n1\n".
      treeOutcome.printed = WarningLines(tree.printed) + WithoutWarningLines(tree.printed);
      EXPECT_EQ(Show(treeOutcome), Show(language)) << known->second.why;
      // Known differences skip both the reader comparison and the circuit comparison.
      continue;
    }
    // With no known difference, code, line and the whole print must match exactly, warnings
    // included and in their printed order.
    EXPECT_EQ(Show(tree), Show(reader));
    if (KnownCircuitDifferences().contains(program.name)) continue;
    // Compares the circuits each path builds from the same text and include path, even when the
    // outcome check above failed.
    EXPECT_EQ(TreeExecutorCircuit(program.text, includePath), StatementReaderCircuit(program.text, includePath));
  }
}

// Table rows run with no include path.
TEST(ExecutorDifferential, StatementForms) { Compare(StatementForms()); }

TEST(ExecutorDifferential, PublicExamples) {
  const std::vector<Program> examples = PublicExamples();
  // The examples directory must hold exactly 21 programs; ASSERT stops the test before comparing
  // if a file was added or lost.
  ASSERT_EQ(examples.size(), 21u);
  // The examples directory is given to both runs as the include path.
  Compare(examples, (fs::path(ZENTRIX_CORPUS_DIR) / "openqasm3-examples").string());
}

// A warning names the line of a file the reader had reached: the statement's
// own, or the end of the main source for what concerns the whole program.
TEST(ExecutorDifferential, WarningsOfAProgramFile) {
  // The first program has no qubits and ends in blank lines, so the end of the main source lies
  // past its last statement; the second warns at its delay and extern lines and has no final
  // newline.
  const char* programs[] = {
      "OPENQASM 3.0;\n\n// no qubits\nbit[2] c;\nint a = 1;\n\n",
      "OPENQASM 3.0;\nqubit q;\n\nbit c;\ndelay[10ns] q;\nextern f(int) -> int;\nprint(1);",
  };
  // The process id in the file name keeps test processes that run in parallel from sharing the
  // file.
  const fs::path path = fs::temp_directory_path() / ("executor_warnings_" + std::to_string(::getpid()) + ".qasm");
  for (const char* program : programs) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the reader opens it.
    std::ofstream(path, std::ios::binary) << program;
    // No text and no include path: both runs read the program from the file.
    const Observed reader = RunStatementReader("", "", path.string());
    // Each program must actually produce a warning, or the comparison below would hold even if
    // neither run warned.
    ASSERT_NE(reader.printed.find("Warning W"), std::string::npos) << program;
    EXPECT_EQ(Show(RunTreeExecutor("", "", path.string())), Show(reader)) << program;
  }
  // Removed once, after both programs; each loop pass overwrites the same file.
  fs::remove(path);
}

TEST(ExecutorDifferential, LanguageCorpus) {
  const std::vector<Program> corpus = LanguageCorpus();
  // More than 50 blocks must be found, so a change to the corpus's markers that yields no blocks
  // fails here rather than letting Compare pass on nothing.
  ASSERT_GT(corpus.size(), 50u);
  Compare(corpus);
}

}  // namespace
}  // namespace zentrix::execution_test

namespace zentrix::execution_test {
namespace {

// Gates of the program expanded by the executor, built-in gates handed on:
// the same gates, in the same order, as today's reader appends.
TEST(ExecutorDifferential, GateCalls) {
  // Three qubits, so the bodies may address q[0] to q[2].
  const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\n";
  // The bodies cover single calls, broadcast over the register, a user gate expanded, nested user
  // gates, pow on a user gate, a constant read in a gate body, a loop and a branch.
  const char* bodies[] = {
      "h q[0];\ncx q[0], q[1];\nrz(0.25) q[2];",
      "h q;\nrx(pi / 2) q[1];",
      "gate bell a, b { h a; cx a, b; }\nbell q[0], q[1];",
      "gate rot(t) a { rz(t) a; rx(2 * t) a; }\nrot(0.5) q;",
      "gate g(t) a, b { cx a, b; rz(t) b; }\ngate outer a, b, c { g(0.3) a, b; g(0.7) b, c; }\nouter q[0], q[1], q[2];",
      "gate rot(t) a { rz(t) a; rx(2 * t) a; }\npow(2) @ rot(0.5) q[0];",
      "const float th = 0.125;\ngate p2 a { rz(th) a; }\np2 q[1];",
      "for int i in [0:2] { rz(i * 0.5) q[i]; }",
      "int n = 2;\nif (n == 2) { x q[n]; } else { y q[n]; }",
  };
  for (const char* body : bodies) {
    // Each body runs alone after the shared head; the final newline ends its last line.
    const std::string text = head + body + "\n";
    // The body is printed with a mismatch, so the failing case can be told apart.
    EXPECT_EQ(TreeExecutorGates(text), StatementReaderGates(text)) << body;
  }
}

}  // namespace
}  // namespace zentrix::execution_test
