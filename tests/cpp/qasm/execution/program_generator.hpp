/*
 * Builds OpenQASM 3 source by recursive descent into one shared string: Program clears that string
 * and the per-kind name lists, writes a fixed preamble of registers and three variables, then
 * calls Definition and Statement, which recurse through Block, Loop and Expression. Declarations
 * and loop counters add names that later Name calls may pick, so each draw depends on what was
 * already written. Every choice comes from the caller's engine, so one seed gives one program.
 * SplitTokens cuts text into pieces that concatenate back to it exactly, and EditTokens changes
 * one piece before joining them again.
 */
#pragma once
// Random OpenQASM 3 programs from a small grammar of the language (declarations,
// assignments, expressions, control flow, gates, subroutines), and token-level
// edits of real programs. Mostly well-formed, with a share of wrong names,
// types and values, so that both the runs and the refusals are reached.
#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace zentrix::qasm_test {

class ProgramGenerator {
 public:
  // Only a reference is kept: the engine must outlive the generator, and every draw here advances
  // the caller's engine.
  explicit ProgramGenerator(std::mt19937& random) : random_(random) {}

  std::string Program() {
    text_.clear();
    // Indexed by Kind (Int, Real, Bool) and seeded with the preamble's acc, x0 and flag; names
    // from an earlier program are dropped, but fresh_ is not reset, so fresh names keep counting
    // across programs.
    names_ = {{"acc"}, {"x0"}, {"flag"}};
    // Each header is left out one time in twenty.
    if (Chance(19, 20)) text_ += "OPENQASM 3.0;\n";
    if (Chance(19, 20)) text_ += "include \"stdgates.inc\";\n";
    // The register has 2 to 4 qubits; the well-formed choices of Qubit name only q[0] and q[1], so
    // they are always in range.
    text_ +=
        "qubit[" + std::to_string(Pick(2, 4)) + "] q;\nbit[4] c;\nint acc = 1;\nfloat x0 = 0.5;\nbool flag = true;\n";
    for (int n = Pick(0, 2); n > 0; --n) Definition();
    for (int n = Pick(2, 12); n > 0; --n) Statement(0);
    return text_;
  }

 private:
  // The kinds of value the expressions are written for; one in eight is any mix.
  enum Kind { Int, Real, Bool };

  // uniform_int_distribution is closed at both ends: Pick(2, 4) yields 2, 3 or 4.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // True when a draw of 1..of is at most in; Chance(19, 20) fails only on a draw of 20.
  bool Chance(int in, int of) { return Pick(1, of) <= in; }
  template <class T>
  const T& OneOf(const std::vector<T>& choices) {
    // The list must not be empty: a size of zero would give the closed range 0..-1.
    return choices[static_cast<size_t>(Pick(0, static_cast<int>(choices.size()) - 1))];
  }
  // Prefix increment, so the first fresh name is stem1.
  std::string Fresh(const char* stem) { return stem + std::to_string(++fresh_); }

  std::string Name(Kind kind) {
    // One time in thirty a name that may be undeclared, a register, or of the wrong kind.
    if (Chance(1, 30)) return OneOf<std::string>({"undeclared", "q", "c", "f1"});
    return OneOf(names_[kind]);
  }
  std::string Qubit() {
    // One time in twenty a whole register, a physical qubit, an index out of range, a bit, or a
    // slice.
    if (Chance(1, 20)) return OneOf<std::string>({"q", "$0", "q[9]", "q[-1]", "c[0]", "q[0:1]"});
    return "q[" + std::to_string(Pick(0, 1)) + "]";
  }
  std::string Type(Kind kind) {
    switch (kind) {
      case Int: return OneOf<std::string>({"int", "int[8]", "int[64]", "uint[4]", "uint", "int[16]"});
      case Real: return OneOf<std::string>({"float", "float[32]", "float[64]", "angle", "angle[16]"});
      default: return OneOf<std::string>({"bool", "bit"});
    }
  }
  std::string Literal(Kind kind) {
    switch (kind) {
      case Int:
        return OneOf<std::string>({"0", "1", "3", "255", "7", "0x1f", "0b101", "0o17", "1_000", "4294967296",
                                   "9223372036854775807", "18446744073709551616"});
      case Real: return OneOf<std::string>({"2.5", "1e-3", ".5", "pi", "tau", "euler", "1e308", "0.0", "-1.25"});
      default: return OneOf<std::string>({"true", "false"});
    }
  }

  std::string Expression(Kind kind, int depth) {
    // Past depth 3 every call is a leaf, which bounds the recursion; Expression(Real, 3) can still
    // nest once, to a leaf at depth 4.
    if (depth > 3 || Chance(2, 5)) return Chance(1, 2) ? Literal(kind) : Name(kind);
    // The switch then follows the new kind, while its right operand is still written for that
    // kind's branch.
    if (Chance(1, 8)) kind = static_cast<Kind>(Pick(0, 2));  // a mix of kinds
    const std::string a = Expression(kind, depth + 1);
    switch (kind) {
      case Int:
        if (Chance(1, 6)) return OneOf<std::string>({"-", "~"}) + a;
        if (Chance(1, 8)) return OneOf<std::string>({"popcount", "int[8]", "uint[4]", "int"}) + "(" + a + ")";
        return "(" + a + " " + OneOf<std::string>({"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "**"}) + " " +
               Expression(Int, depth + 1) + ")";
      case Real:
        if (Chance(1, 5))
          return OneOf<std::string>({"sin", "cos", "sqrt", "exp", "log", "arccos", "float"}) + "(" + a + ")";
        return "(" + a + " " + OneOf<std::string>({"+", "-", "*", "/", "**"}) + " " + Expression(Real, depth + 1) + ")";
      default:
        if (Chance(1, 3)) return "!" + a;
        if (Chance(1, 2)) {
          // Both sides of a comparison share one kind, Int or Real, and the result is boolean.
          const Kind compared = Chance(1, 2) ? Int : Real;
          return "(" + Expression(compared, depth + 1) + " " + OneOf<std::string>({"==", "!=", "<", "<=", ">", ">="}) +
                 " " + Expression(compared, depth + 1) + ")";
        }
        return "(" + a + " " + OneOf<std::string>({"&&", "||", "==", "!="}) + " " + Expression(Bool, depth + 1) + ")";
    }
  }

  std::string GateCall() {
    std::string modifiers;
    // One call in three gets one or two modifiers, which may stack, as in "ctrl @ inv @ ".
    for (int n = Chance(1, 3) ? Pick(1, 2) : 0; n > 0; --n) {
      modifiers += OneOf<std::string>({"inv @ ", "ctrl @ ", "negctrl @ ", "pow(2) @ ", "pow(0.5) @ "});
    }
    // A controlled gate takes one more qubit: the two-qubit forms leave room for it.
    switch (Pick(0, 3)) {
      case 0: return modifiers + OneOf<std::string>({"h", "x", "s", "t", "sdg"}) + " " + Qubit() + ";\n";
      case 1:
        return modifiers + OneOf<std::string>({"rz", "rx", "p", "ry"}) + "(" + Expression(Real, 2) + ") " + Qubit() +
               ";\n";
      case 2: return OneOf<std::string>({"cx", "cz", "swap"}) + " q[0], q[1];\n";
      // Two angle expressions at depth 3, so each nests at most once, with the middle angle fixed
      // at 0.
      default: return "U(" + Expression(Real, 3) + ", 0, " + Expression(Real, 3) + ") " + Qubit() + ";\n";
    }
  }

  void Definition() {
    const std::string name = Fresh("f");
    if (Chance(1, 2)) {
      text_ += "gate " + name + "(t) a, b { cx a, b; rz(t) b; " +
               OneOf<std::string>({"", "h a;", "U(t, 0, t) a;", "x q[0];", "inv @ s b;"}) + " }\n";
      // Each gate definition is called once, right after it, on q[0] and q[1].
      text_ += name + "(" + Expression(Real, 2) + ") q[0], q[1];\n";
    } else {
      // The parameter and the return value share one drawn int type.
      const std::string type = Type(Int);
      text_ += "def " + name + "(" + type + " n) -> " + type + " { return n " + OneOf<std::string>({"+", "*", "<<"}) +
               " " + Literal(Int) + "; }\n";
      text_ += "acc = " + name + "(" + Expression(Int, 2) + ");\n";
    }
  }

  void Block(int depth) {
    text_ += "{\n";
    // Zero to three statements, so empty blocks are written too.
    for (int n = Pick(0, 3); n > 0; --n) Statement(depth + 1);
    text_ += "}\n";
  }

  void Declaration() {
    const Kind kind = static_cast<Kind>(Pick(0, 2));
    const std::string name = Fresh("v");
    // One declaration in eight is const and one in eight has no initializer; the name is
    // registered either way, so later assignments may target it.
    text_ += (Chance(1, 8) ? "const " : "") + Type(kind) + " " + name +
             (Chance(7, 8) ? " = " + Expression(kind, 0) : "") + ";\n";
    names_[kind].push_back(name);
  }

  void Loop(int depth) {
    if (Chance(1, 3)) {
      const std::string counter = Fresh("w");
      // The counter is incremented before any continue and bounded by 0..5, so the loop always
      // ends.
      text_ += "int " + counter + " = 0;\nwhile (" + counter + " < " + std::to_string(Pick(0, 5)) + ") { " + counter +
               " += 1; " + (Chance(1, 4) ? "if (acc > 3) { break; } " : "") + (Chance(1, 4) ? "continue; " : "") +
               "}\n";
      return;
    }
    const std::string variable = Fresh("i");
    text_ +=
        "for " + OneOf<std::string>({"int", "uint[4]", "int[8]", "float"}) + " " + variable + " in " +
        OneOf<std::string>({"[0:3]", "[0:2:8]", "[3:-1:0]", "{1, 5, -2}", "[0:" + std::to_string(Pick(0, 40)) + "]"}) +
        " ";
    // The counter is visible only while the body is written and popped afterwards, so later
    // statements never name it out of scope; float counters are filed under Int as well.
    names_[Int].push_back(variable);
    Block(depth);
    names_[Int].pop_back();
  }

  void Statement(int depth) {
    // Beyond depth 2 only cases 0 to 4 are drawn, none of which opens a block, so nesting stops
    // there.
    switch (depth > 2 ? Pick(0, 4) : Pick(0, 11)) {
      case 0: Declaration(); break;
      case 1: {
        // Pick(0, 1) draws only Int or Real, so booleans are never assigned here.
        const Kind kind = static_cast<Kind>(Pick(0, 1));
        text_ += Name(kind) + " " +
                 OneOf<std::string>({"=", "+=", "-=", "*=", "/=", "&=", "|=", "^=", "<<=", "%=", "**="}) + " " +
                 Expression(kind, 0) + ";\n";
        break;
      }
      case 2: text_ += GateCall(); break;
      case 3:
        text_ += OneOf<std::string>({"c[0] = measure q[0];\n", "c[0:1] = measure q[0:1];\n", "measure q[1] -> c[1];\n",
                                     "reset q[0];\n", "barrier q;\n", "c[1:2] = \"01\";\n"});
        break;
      case 4: text_ += "print(" + Expression(static_cast<Kind>(Pick(0, 2)), 1) + ");\n"; break;
      case 5:
        text_ += "if (" + Expression(Bool, 1) + ") ";
        Block(depth);
        if (Chance(1, 2)) {
          text_ += "else ";
          Block(depth);
        }
        break;
      case 6:
      case 7: Loop(depth); break;
      case 8:
        text_ += "switch (" + Expression(Int, 2) + ") { case 0, 1 ";
        Block(depth);
        text_ += Chance(1, 2) ? "default { }\n}\n" : "case 2 { }\n}\n";
        break;
      case 9:
        // Aliases are not added to names_, so no later statement refers to them.
        text_ += "let " + Fresh("alias") + " = " + OneOf<std::string>({"q[0:1]", "c[0:2]", "q", "c ++ c"}) + ";\n";
        break;
      case 10:
        text_ += "array[" + OneOf<std::string>({"int[8]", "float", "bool"}) + ", 3] " + Fresh("arr") + " = {" +
                 Expression(Int, 3) + ", " + Expression(Int, 3) + ", " + Expression(Int, 3) + "};\n";
        break;
      // Case 11 gives declarations a second share of the draws.
      default: Declaration(); break;
    }
  }

  std::mt19937& random_;
  std::string text_;
  std::vector<std::vector<std::string>> names_;  // by Kind
  int fresh_ = 0;
};

// The program's words, numbers, literals and punctuation, blanks kept apart.
inline std::vector<std::string> SplitTokens(const std::string& text) {
  std::vector<std::string> tokens;
  for (size_t at = 0; at < text.size();) {
    const auto wordy = [](char c) {
      // '.' and '$' count as word characters, so "1.5" and "$0" stay single tokens.
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
    };
    size_t end = at + 1;
    if (wordy(text[at])) {
      while (end < text.size() && wordy(text[end])) ++end;
    } else if (text[at] == '"') {
      while (end < text.size() && text[end] != '"') ++end;
      // A string runs to its closing quote inclusive; an unterminated one runs to the end of the
      // text, and min keeps end within it.
      end = std::min(end + 1, text.size());
    } else if (std::isspace(static_cast<unsigned char>(text[at]))) {
      while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    }
    // Any other character is a one-character token; together the tokens reproduce the text
    // exactly.
    tokens.push_back(text.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// One token-level edit: a token deleted, duplicated, swapped with another or
// replaced by another of the program, or one byte flipped.
inline std::string EditTokens(const std::string& text, std::mt19937& random) {
  std::vector<std::string> tokens = SplitTokens(text);
  // With fewer than two tokens there is nothing to edit, so ";" is appended instead.
  if (tokens.size() < 2) return text + ";";
  const auto any = [&] { return std::uniform_int_distribution<size_t>(0, tokens.size() - 1)(random); };
  const size_t at = any();
  switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0: tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at)); break;
    case 1: tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), tokens[at]); break;
    // The second index may equal at, in which case the text comes back unchanged.
    case 2: std::swap(tokens[at], tokens[any()]); break;
    case 3: tokens[at] = tokens[any()]; break;
    default: {
      std::string& token = tokens[at];
      // Every token has at least one character, so the index range is valid; one bit of one byte
      // is flipped.
      token[std::uniform_int_distribution<size_t>(0, token.size() - 1)(random)] ^=
          static_cast<char>(1 << std::uniform_int_distribution<int>(0, 7)(random));
      break;
    }
  }
  std::string edited;
  for (const std::string& token : tokens) edited += token;
  return edited;
}

}  // namespace zentrix::qasm_test
