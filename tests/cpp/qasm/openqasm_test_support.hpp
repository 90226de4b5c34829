#pragma once
// Helpers for the OpenQASM 3 reader tests: a reader over a program text and the
// tokens it reads.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "circuit/quantum_circuit.hpp"
#include "qasm/mid_circuit_runner.hpp"
#include "qasm/openqasm_evaluation.hpp"

namespace zentrix::openqasm_test {

inline std::unique_ptr<OpenQASM> ReaderOver(const std::string& text) {
  auto reader = std::make_unique<OpenQASM>(RunSettings{});
  auto source = std::make_unique<QASMSourceReader>();
  source->SetText(text);
  reader->StartSource(std::move(source));
  return reader;
}

inline const std::filesystem::path kExamples = std::filesystem::path(ZENTRIX_CORPUS_DIR) / "openqasm3-examples";

// The texts of the example files with one of the extensions, in name order.
inline std::vector<std::string> ExampleSources(const std::vector<std::string>& extensions) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    const std::string extension = entry.path().extension().string();
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> sources;
  for (const auto& path : paths) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    sources.push_back(text.str());
  }
  return sources;
}

// Every token up to the end of input, read with ReadToken (at most limit).
inline std::vector<QASMToken> Tokens(OpenQASM& reader, bool plainDigits = false, size_t limit = 10000) {
  std::vector<QASMToken> tokens;
  for (QASMToken t = reader.ReadToken(plainDigits); t.kind != TokenEndOfInput && tokens.size() < limit;
       t = reader.ReadToken(plainDigits)) {
    tokens.push_back(t);
  }
  return tokens;
}

inline std::vector<QASMToken> Tokens(const std::string& text) {
  auto reader = ReaderOver(text);
  return Tokens(*reader);
}

// The tokens as "text/kind" words, for compact expectations.
inline std::string Spelled(const std::vector<QASMToken>& tokens) {
  std::string out;
  for (const QASMToken& t : tokens) {
    if (!out.empty()) out += ' ';
    out += (t.kind == TokenLineFeed ? std::string("\\n") : t.text) + "/" + std::to_string(t.kind);
  }
  return out;
}

// The rest of the source, as the next tokens read would see it.
inline std::string Rest(OpenQASM& reader) {
  std::string rest;
  for (int c = reader.GetChar(); c != kQASMEndOfInput; c = reader.GetChar()) rest.push_back(static_cast<char>(c));
  return rest;
}

}  // namespace zentrix::openqasm_test

namespace zentrix::openqasm_test {

// Declares a variable at a level of the reader's scope stack (levels are added
// as needed) and returns it.
inline QASMVariable& Declare(OpenQASM& reader, size_t level, QASMDataType type, const std::string& name,
                             std::vector<int64_t> dimensions = {1}, uint64_t width = 64, bool isConst = false) {
  while (reader.scopes.size() <= level) reader.scopes.emplace_back();
  auto variable = std::make_unique<QASMVariable>();
  variable->Initialize(type, name, isConst, dimensions, width);
  reader.scopes[level].variables.Add(std::move(variable));
  return *reader.scopes[level].variables.back();
}

// An alias piece: elements `indices` of the variable (or qubit entry) at slot
// of level.
inline IndexedName Piece(int32_t slot, int64_t level, std::vector<int64_t> indices) {
  IndexedName piece;
  piece.kind = slot;
  piece.aux = level;
  piece.indices = std::move(indices);
  return piece;
}

// A reader over "<expression>;" and an evaluator entry called on its first token.
struct ExpressionRun {
  std::unique_ptr<OpenQASM> reader;
  QASMToken token;
  QASMToken first;
};

inline ExpressionRun Start(const std::string& text) {
  ExpressionRun run{ReaderOver(text + ";"), {}, {}};
  run.reader->NextToken();
  run.token = run.reader->currentToken;
  run.first = run.token;
  return run;
}

// After success the caller's token and the next read are the terminator; after
// a failure the caller's token is as it was.
template <typename T>
void CheckHandOver(ExpressionRun& run, const EvaluationResult<T>& result, const std::string& text) {
  if (result.ok) {
    EXPECT_EQ(run.token.kind, TokenSemicolon) << text;
    EXPECT_EQ(run.reader->ReadToken().kind, TokenSemicolon) << text;
  } else {
    EXPECT_EQ(run.token.text, run.first.text) << text;
    EXPECT_EQ(run.token.kind, run.first.kind) << text;
  }
}

// One row of a reference table, over a reader that holds the row's fixture: a
// "!code@token" row must fail with that code while standing on that token (which
// shows whether a refused operator read its right operand); any other row must
// succeed and pass check. Either way the hand-over holds and no nesting is left.
template <typename T, typename Check>
void CheckReferenceRow(ExpressionRun& run,
                       EvaluationResult<T> (*entry)(OpenQASM&, QuantumCircuit*, QASMToken&, const GateParameters&),
                       const std::string& expected, const std::string& text, Check check) {
  const EvaluationResult<T> result = entry(*run.reader, nullptr, run.token, {});
  if (expected[0] == '!') {
    EXPECT_FALSE(result.ok) << text;
    const size_t at = expected.find('@');
    EXPECT_EQ(run.reader->errorCode, std::stoi(expected.substr(1, at - 1))) << text;
    EXPECT_EQ(run.reader->currentToken.text, expected.substr(at + 1)) << text;
  } else {
    ASSERT_TRUE(result.ok) << text << " code " << run.reader->errorCode;
    check(result.value);
  }
  CheckHandOver(run, result, text);
  EXPECT_EQ(run.reader->nesting_depth, 0u) << text;
}

// A row of an evaluator reference table in tests/data/openqasm3: a line
// "evaluator|text|expected", with "\n" in the text for a line break; blank
// lines and "#" lines are skipped.
struct ReferenceRow {
  std::string evaluator, text, expected;
};

inline std::vector<ReferenceRow> ReadReferenceRows(const std::string& fileName) {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm3/" + fileName);
  EXPECT_TRUE(file.is_open());
  std::vector<ReferenceRow> rows;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('|');
    const size_t b = line.rfind('|');
    std::string text;
    const std::string escaped = line.substr(a + 1, b - a - 1);
    for (size_t p = 0; p < escaped.size(); ++p) {
      const bool lineBreak = escaped[p] == '\\' && p + 1 < escaped.size() && escaped[p + 1] == 'n';
      text.push_back(lineBreak ? '\n' : escaped[p]);
      if (lineBreak) ++p;
    }
    rows.push_back({line.substr(0, a), text, line.substr(b + 1)});
  }
  return rows;
}

// Writes the chosen outcomes and records what it was asked to run.
class RecordingRunner : public MidCircuitRunner {
 public:
  MidCircuitRunOutcome RunInstructions(QuantumCircuit& circuit, uint64_t first, uint64_t end, uint64_t,
                                       RunSettings&, const std::string&) override {
    runs.push_back({first, end});
    MidCircuitRunOutcome outcome;
    outcome.bits.assign(static_cast<size_t>(circuit.num_clbits), '0');
    for (size_t i = 0; i < outcome.bits.size() && i < ones.size(); ++i) outcome.bits[i] = ones[i];
    return outcome;
  }
  std::string ones;  // character i: outcome of classical bit i
  std::vector<std::pair<uint64_t, uint64_t>> runs;
};

}  // namespace zentrix::openqasm_test
