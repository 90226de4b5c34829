#include "export/qasm2_gate_definitions.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "gates/gate_kinds.hpp"
#include "circuit/instruction.hpp"
#include "circuit/instruction_list.hpp"
#include "export/custom_gate_registry.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// rz(beta) ry(gamma) rz(delta) equal to a one-qubit matrix of determinant 1.
// OpenQASM 2 expressions have no inverse trigonometric function, so the angles
// are computed here, from the instruction's matrix, for each set of values (rv).
std::string SpecialUnitaryBody(const Instruction& instruction) {
  const std::complex<double> a = instruction.matrix(0, 0);
  const std::complex<double> b = instruction.matrix(1, 0);
  // An argument of a zero entry is free: 0 keeps the product exact.
  const double arg_a = std::abs(a) == 0.0 ? 0.0 : std::arg(a);
  const double arg_b = std::abs(b) == 0.0 ? 0.0 : std::arg(b);
  const double gamma = 2.0 * std::atan2(std::abs(b), std::abs(a));
  return "rz(" + FormatAngleAsPi(-arg_a - arg_b) + ") a; ry(" + FormatAngleAsPi(gamma) + ") a; rz(" +
         FormatAngleAsPi(arg_b - arg_a) + ") a;";
}

std::string DefinitionLine(std::string_view signature, std::string_view body) {
  std::string text(signature);
  text += " { ";
  text += body;
  text += body.empty() ? "}\n" : " }\n";
  return text;
}

// The instructions of a list, blocks' bodies included, in order.
void Walk(const InstructionList& list, std::vector<const Instruction*>& out) {
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) {
      Walk(instruction->nested, out);
    } else {
      out.push_back(instruction.get());
    }
  }
}

}  // namespace

const std::vector<const GateKind*>& Qasm2DefinedKinds() {
  static const std::vector<const GateKind*> rows = [] {
    std::vector<const GateKind*> found;
    for (const GateKind& row : GateKinds) {
      if (row.qasm2_definition.form == Qasm2Body::None) continue;
      if (std::none_of(found.begin(), found.end(), [&](const GateKind* r) { return r->qasm_name == row.qasm_name; })) {
        found.push_back(&row);
      }
    }
    // Gates that change nothing (delay) have always been defined after the others.
    std::stable_partition(found.begin(), found.end(), [](const GateKind* r) {
      return r->qasm2_definition.form != Qasm2Body::Text || !r->qasm2_definition.body.empty();
    });
    return found;
  }();
  return rows;
}

std::string Qasm2DefinitionText(const GateKind& row) {
  return DefinitionLine(row.qasm2_definition.signature, row.qasm2_definition.body);
}

std::vector<Qasm2DefinitionLine> Qasm2DefinitionsUsed(const InstructionList& list, CustomGateRegistry& registry) {
  std::vector<const Instruction*> instructions;
  Walk(list, instructions);
  std::vector<Qasm2DefinitionLine> lines;
  for (const GateKind* row : Qasm2DefinedKinds()) {
    const std::string name(row->qasm_name);
    std::vector<const Instruction*> users;
    for (const Instruction* instruction : instructions) {
      const GateKind* kind = FindGateKind(instruction->opcode);
      if (kind != nullptr && kind->qasm2_definition.form != Qasm2Body::None && kind->qasm_name == row->qasm_name) {
        users.push_back(instruction);
      }
    }
    if (users.empty()) continue;
    if (row->qasm2_definition.form == Qasm2Body::Text) {
      lines.push_back({name, Qasm2DefinitionText(*row)});
      continue;
    }
    // One definition per distinct set of values, in order of first use.
    std::vector<const Instruction*> firsts;
    std::vector<size_t> which(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
      if (users[i]->params.empty()) continue;  // unbound: written bare
      auto same = std::find_if(firsts.begin(), firsts.end(), [&](const Instruction* first) {
        return ParameterValuesMatch(first->params, users[i]->params);
      });
      which[i] = static_cast<size_t>(same - firsts.begin());
      if (same == firsts.end()) firsts.push_back(users[i]);
    }
    auto name_of = [&](size_t k) { return firsts.size() < 2 ? name : name + "_" + std::to_string(k + 1); };
    // "(vx, vy, vz) a" of "gate rv(vx, vy, vz) a".
    const std::string parameters = std::string(row->qasm2_definition.signature).substr(5 + name.size());
    for (size_t k = 0; k < firsts.size(); ++k) {
      lines.push_back({name_of(k), DefinitionLine("gate " + name_of(k) + parameters, SpecialUnitaryBody(*firsts[k]))});
    }
    if (firsts.size() < 2) continue;
    for (size_t i = 0; i < users.size(); ++i) {
      if (!users[i]->params.empty()) registry.SetInstructionCallName(*users[i], name_of(which[i]));
    }
  }
  return lines;
}

}  // namespace zentrix
