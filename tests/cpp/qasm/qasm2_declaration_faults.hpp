// Declaration faults of OpenQASM 2 sources that the parser refuses, with the
// line and character position their reports name: the parse tests check the
// parser's place, the report tests the whole report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zentrix::qasm2_test {

struct PlacedFault {
  std::string source;
  int32_t code;
  int line;
  int position;
};

inline const std::vector<PlacedFault> kDeclarationSyntaxFaults = {
    {"OPENQASM 3.0;", 31, 1, 12},
    {"OPENQASM\n2.0;", 31, 1, 0},  // the version stands on the header's line
    {"qreg q;", 10, 1, 6},
    {"qreg q[-1];", 12, 1, 7},
    {"qreg q[2147483648];", 12, 1, 7},
    {"qreg q[2.5];", 11, 1, 8},
    {"qreg q[2]", 9, 1, 10},
    {"gate g(e) a { }", 5, 1, 7},
    {"gate g a, 1 { }", 5, 1, 10},
    {"gate g(a b) c { }", 7, 1, 9},
    {"gate g (", 6, 1, 9},
    {"gate g { }", 4, 1, 7},
    {"gate g a {", 6, 1, 11},
    {"opaque g a", 9, 1, 11},
    {"include qelib1.inc;", 13, 1, 14},
    {"include \"qelib1.inc", 13, 1, 20},
    {"include \"qelib1.inc\"", 9, 1, 21},
    {"include \"stdgates.inc\";", 31, 1, 23},
    {"/* never closed", 6, 1, 16},
};

}  // namespace zentrix::qasm2_test
