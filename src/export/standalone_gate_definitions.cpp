#include "export/standalone_gate_definitions.hpp"

#include <cmath>
#include <complex>
#include <unordered_map>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"
#include "export/custom_gate_registry.hpp"
#include "export/value_bits.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// rz(beta) ry(gamma) rz(delta), then the global phase, equal to a one-qubit
// matrix. OpenQASM 2 expressions have no inverse trigonometric function, so the
// angles are computed here, from the instruction's matrix (rv, unitary).
std::string SpecialUnitaryBody(const Instruction& instruction) {
  // M = e^(i alpha) V with det V = 1.
  const ComplexMatrixDouble& m = instruction.matrix;
  const double alpha = std::arg(m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / 2.0;
  const std::complex<double> unphase = std::polar(1.0, -alpha);
  const std::complex<double> a = instruction.matrix(0, 0) * unphase;
  const std::complex<double> b = instruction.matrix(1, 0) * unphase;
  // An argument of a zero entry is free: 0 keeps the product exact.
  const double arg_a = std::abs(a) == 0.0 ? 0.0 : std::arg(a);
  const double arg_b = std::abs(b) == 0.0 ? 0.0 : std::arg(b);
  const double gamma = 2.0 * std::atan2(std::abs(b), std::abs(a));
  std::string body = "rz(" + FormatAngleAsPi(-arg_a - arg_b) + ") a; ry(" + FormatAngleAsPi(gamma) + ") a; rz(" +
                     FormatAngleAsPi(arg_b - arg_a) + ") a;";
  // u1(alpha) x u1(alpha) x is e^(i alpha) times the identity; a phase below the
  // resolution of a double (rv's rounding) is none.
  if (std::abs(alpha) > 1e-15) {
    const std::string phase = "u1(" + FormatAngleAsPi(alpha) + ") a;";
    body += " " + phase + " x a; " + phase + " x a;";
  }
  return body;
}

// The values a value body is computed from, bit for bit: the instruction's own
// values and its matrix (rv's matrix follows from its values; a unitary's is its
// value). Nearby values, however near, and 0.0 beside -0.0 get bodies of their
// own, so every call reads back as the gate it was.
ValueBits BodyValueBits(const Instruction& instruction) {
  ValueBits bits = ValueBitsOf(instruction.params);
  for (Eigen::Index k = 0; k < instruction.matrix.size(); ++k) {
    AppendValueBits(bits, instruction.matrix.data()[k].real());
    AppendValueBits(bits, instruction.matrix.data()[k].imag());
  }
  return bits;
}

// One definition per distinct set of values, in order of first use; the registry
// learns the numbered call names when there are several, or when a call with
// unbound values, written bare, takes the reader's own gate of the name.
void AddValueDefinitions(const StandaloneDefinition& definition, const std::vector<const Instruction*>& users,
                         CustomGateRegistry& registry, std::vector<DefinitionLine>& lines) {
  const std::string name(definition.name);
  std::vector<const Instruction*> firsts;
  std::unordered_map<ValueBits, size_t, ValueBitsHash> first_of;  // values -> index into firsts
  std::vector<size_t> which(users.size());
  bool bare_calls = false;
  for (size_t i = 0; i < users.size(); ++i) {
    if (!users[i]->param_names.empty()) {
      bare_calls = true;
      continue;
    }
    const auto [first, added] = first_of.try_emplace(BodyValueBits(*users[i]), firsts.size());
    which[i] = first->second;
    if (added) firsts.push_back(users[i]);
  }
  const bool numbered = firsts.size() >= 2 || bare_calls;
  auto name_of = [&](size_t k) { return numbered ? name + "_" + std::to_string(k + 1) : name; };
  // "(vx, vy, vz) a" of "gate rv(vx, vy, vz) a".
  const std::string parameters = std::string(definition.signature).substr(5 + name.size());
  for (size_t k = 0; k < firsts.size(); ++k) {
    lines.push_back({name_of(k), DefinitionText("gate " + name_of(k) + parameters, SpecialUnitaryBody(*firsts[k]))});
  }
  if (!numbered) return;
  for (size_t i = 0; i < users.size(); ++i) {
    if (users[i]->param_names.empty()) registry.SetInstructionCallName(*users[i], name_of(which[i]));
  }
}

}  // namespace

std::string DefinitionText(std::string_view signature, std::string_view body) {
  std::string text(signature);
  text += " { ";
  text += body;
  text += body.empty() ? "}\n" : " }\n";
  return text;
}

std::string DefinitionNameOf(const Instruction& instruction) {
  if (instruction.IsComposite()) return LowerCased(GetInstructionQasmName(instruction));
  return std::string(GateKindOf(instruction.opcode).qasm_name);
}

std::vector<DefinitionLine> DefinitionsCalledBy(const std::vector<const Instruction*>& calls,
                                                std::span<const StandaloneDefinition> definitions,
                                                CustomGateRegistry& registry) {
  std::unordered_map<std::string, std::vector<const Instruction*>> users_by_name;
  for (const Instruction* call : calls) users_by_name[DefinitionNameOf(*call)].push_back(call);
  std::vector<DefinitionLine> lines;
  for (const StandaloneDefinition& definition : definitions) {
    const auto users = users_by_name.find(std::string(definition.name));
    if (users == users_by_name.end()) continue;
    if (definition.form == Qasm2Body::SpecialUnitary) {
      AddValueDefinitions(definition, users->second, registry, lines);
    } else {
      lines.push_back({std::string(definition.name), DefinitionText(definition.signature, definition.body)});
    }
  }
  return lines;
}

}  // namespace zentrix
