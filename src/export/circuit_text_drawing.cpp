/*
 * Turns a circuit into text in two ways: CircuitDrawingText returns a string with barriers shown
 * and folding at kTextFold, and DrawCircuit prints each line to the user and copies it to an
 * optional file. Both put CircuitDrawingHeader's line first, then each line CircuitDrawing yields,
 * encoded as UTF-8. DrawingFile must be built before the first line is printed, so a file that
 * cannot be opened throws first. Close must run after the last line, so a failed close is
 * reported.
 */
#include "export/circuit_text_drawing.hpp"

#include <cstdio>
#include <fstream>
#include <string_view>

#include "circuit/quantum_circuit.hpp"
#include "export/circuit_drawing.hpp"
#include "export/drawing_text.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

constexpr int32_t kTextFold = 80;

// Writes to the drawing's file, refusing to go on silently after a failure.
class DrawingFile {
 public:
  explicit DrawingFile(const std::string& filename) {
    // With an empty name no stream opens, so Write and Close do nothing and DrawCircuit only
    // prints.
    if (filename.empty()) return;
    stream_.open(filename, std::ios::binary | std::ios::trunc);
    if (!stream_.is_open()) throw RunTimeError("Unable to open file for writing circuit");
    Write("\xEF\xBB\xBF");
  }

  void WriteLine(const std::string& line) { Write(line + "\n"); }

  void Close() {
    if (!stream_.is_open()) return;
    stream_.close();
    if (stream_.fail()) Fail();
  }

 private:
  void Write(const std::string& text) {
    if (!stream_.is_open()) return;
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing after each write makes a failure throw at the line that caused it, not later.
    stream_.flush();
    if (!stream_.good()) Fail();
  }

  [[noreturn]] void Fail() { throw RunTimeError("Unable to write circuit drawing to file"); }

  std::ofstream stream_;
};

}  // namespace

namespace detail {

std::string CircuitDrawingHeader(const QuantumCircuit& circuit) {
  std::string header;
  if (!circuit.name.empty()) header += "Circuit Name: " + EncodeUtf8(DecodeUtf8(circuit.name)) + " ";
  // A zero or negative phase is left out, so a header can be just the name or empty.
  if (circuit.global_phase > 0) {
    char phase[400];
    std::snprintf(phase, sizeof phase, "%f", circuit.global_phase);
    header += "Global Phase: ";
    header += phase;
  }
  return header;
}

}  // namespace detail

std::string CircuitDrawingText(const QuantumCircuit& circuit) {
  const CircuitDrawing drawing(circuit, true, true, kTextFold);
  std::string text = detail::CircuitDrawingHeader(circuit);
  // A newline is added only after a non-empty header, so an unnamed circuit with no phase starts
  // straight with the drawing.
  if (!text.empty()) text += "\n";
  drawing.ForEachOutputLine([&](std::u32string_view line) {
    text += EncodeUtf8(line);
    text += "\n";
  });
  return text;
}

void DrawCircuit(const QuantumCircuit& circuit, const std::string& filename, bool plot_barriers, bool idle_wires,
                 int32_t fold) {
  const CircuitDrawing drawing(circuit, idle_wires, plot_barriers, fold);
  DrawingFile file(filename);
  auto emit = [&](const std::string& line) {
    PrintToUser(line + "\n");
    file.WriteLine(line);
  };
  const std::string header = detail::CircuitDrawingHeader(circuit);
  if (!header.empty()) emit(header);
  drawing.ForEachOutputLine([&](std::u32string_view line) { emit(EncodeUtf8(line)); });
  file.Close();
}

}  // namespace zentrix
