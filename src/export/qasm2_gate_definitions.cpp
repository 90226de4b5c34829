#include "export/qasm2_gate_definitions.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "circuit/instruction.hpp"
#include "circuit/instruction_list.hpp"
#include "export/custom_gate_registry.hpp"
#include "foundation/gates.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// rz(beta) ry(gamma) rz(delta) equal to a one-qubit matrix of determinant 1.
// OpenQASM 2 expressions have no inverse trigonometric function, so rv's angles
// are computed here, from the instruction's matrix, for each set of values.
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

const std::vector<Qasm2GateDefinition> kDefinitions = {
    {{GateR, GateRParam}, "r", "gate r(theta, phi) a", "u3(theta, phi - pi/2, pi/2 - phi) a;"},
    {{GateRv, 0}, "rv", "gate rv(vx, vy, vz) a", "", SpecialUnitaryBody},
    {{GateCs, 0}, "cs", "gate cs a, b", "cp(pi/2) a, b;"},
    {{GateCsdg, 0}, "csdg", "gate csdg a, b", "cp(-pi/2) a, b;"},
    {{GateCt, 0}, "ct", "gate ct a, b", "cp(pi/4) a, b;"},
    {{GateDcx, 0}, "dcx", "gate dcx a, b", "cx a, b; cx b, a;"},
    {{GateEcr, 0},
     "ecr",
     "gate ecr a, b",
     "h b; cx a, b; rz(pi/4) b; cx a, b; h b; x a; h b; cx a, b; rz(-pi/4) b; cx a, b; h b;"},
    {{GateIswap, 0}, "iswap", "gate iswap a, b", "s a; s b; h a; cx a, b; cx b, a; h b;"},
    {{GateRyy, GateRyyParam},
     "ryy",
     "gate ryy(theta) a, b",
     "rx(pi/2) a; rx(pi/2) b; cx a, b; rz(theta) b; cx a, b; rx(-pi/2) a; rx(-pi/2) b;"},
    {{GateRzx, GateRzxParam}, "rzx", "gate rzx(theta) a, b", "h b; cx a, b; rz(theta) b; cx a, b; h b;"},
    {{GateCcz, 0}, "ccz", "gate ccz a, b, c", "h c; ccx a, b, c; h c;"},
    // A delay changes no state: an empty body lets any reader pass over it.
    {{GateDelay, GateDelayParam}, "delay", "gate delay(duration) a", ""},
};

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

const Qasm2GateDefinition* FindQasm2GateDefinition(int32_t opcode) {
  if (opcode == 0) return nullptr;
  auto row = std::find_if(kDefinitions.begin(), kDefinitions.end(), [opcode](const Qasm2GateDefinition& d) {
    return d.kinds[0] == opcode || d.kinds[1] == opcode;
  });
  return row == kDefinitions.end() ? nullptr : &*row;
}

const std::vector<Qasm2GateDefinition>& Qasm2GateDefinitions() { return kDefinitions; }

std::string Qasm2DefinitionText(const Qasm2GateDefinition& definition) {
  return DefinitionLine(definition.signature, definition.body);
}

std::vector<Qasm2DefinitionLine> Qasm2DefinitionsUsed(const InstructionList& list, CustomGateRegistry& registry) {
  std::vector<const Instruction*> instructions;
  Walk(list, instructions);
  std::vector<Qasm2DefinitionLine> lines;
  for (const Qasm2GateDefinition& row : kDefinitions) {
    std::vector<const Instruction*> users;
    for (const Instruction* instruction : instructions) {
      if (FindQasm2GateDefinition(instruction->opcode) == &row) users.push_back(instruction);
    }
    if (users.empty()) continue;
    if (row.value_body == nullptr) {
      lines.push_back({std::string(row.name), Qasm2DefinitionText(row)});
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
    auto name_of = [&](size_t k) {
      return firsts.size() < 2 ? std::string(row.name) : std::string(row.name) + "_" + std::to_string(k + 1);
    };
    const std::string parameters = std::string(row.signature).substr(5 + row.name.size());  // "(vx, vy, vz) a"
    for (size_t k = 0; k < firsts.size(); ++k) {
      lines.push_back({name_of(k), DefinitionLine("gate " + name_of(k) + parameters, row.value_body(*firsts[k]))});
    }
    if (firsts.size() < 2) continue;
    for (size_t i = 0; i < users.size(); ++i) {
      if (!users[i]->params.empty()) registry.SetInstructionCallName(*users[i], name_of(which[i]));
    }
  }
  return lines;
}

}  // namespace zentrix
