#include "export/qasm2_gate_definitions.hpp"

#include <algorithm>

#include "circuit/instruction.hpp"
#include "circuit/instruction_list.hpp"
#include "foundation/gates.hpp"

namespace zentrix {

namespace {

// rv has no row: its axis and angle come from its three values through atan2,
// which OpenQASM 2 expressions cannot write without a singular point.
const std::vector<Qasm2GateDefinition> kDefinitions = {
    {{GateR, GateRParam}, "r", "gate r(theta, phi) a { u3(theta, phi - pi/2, pi/2 - phi) a; }"},
    {{GateCs, 0}, "cs", "gate cs a, b { cp(pi/2) a, b; }"},
    {{GateCsdg, 0}, "csdg", "gate csdg a, b { cp(-pi/2) a, b; }"},
    {{GateCt, 0}, "ct", "gate ct a, b { cp(pi/4) a, b; }"},
    {{GateDcx, 0}, "dcx", "gate dcx a, b { cx a, b; cx b, a; }"},
    {{GateEcr, 0}, "ecr",
     "gate ecr a, b { h b; cx a, b; rz(pi/4) b; cx a, b; h b; x a; h b; cx a, b; rz(-pi/4) b; cx a, b; h b; }"},
    {{GateIswap, 0}, "iswap", "gate iswap a, b { s a; s b; h a; cx a, b; cx b, a; h b; }"},
    {{GateRyy, GateRyyParam}, "ryy",
     "gate ryy(theta) a, b { rx(pi/2) a; rx(pi/2) b; cx a, b; rz(theta) b; cx a, b; rx(-pi/2) a; rx(-pi/2) b; }"},
    {{GateRzx, GateRzxParam}, "rzx", "gate rzx(theta) a, b { h b; cx a, b; rz(theta) b; cx a, b; h b; }"},
    {{GateCcz, 0}, "ccz", "gate ccz a, b, c { h c; ccx a, b, c; h c; }"},
    // A delay changes no state: an empty body lets any reader skip it.
    {{GateDelay, GateDelayParam}, "delay", "gate delay(duration) a { }"},
};

void MarkUsed(const InstructionList& list, std::vector<bool>& used) {
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) {
      MarkUsed(instruction->nested, used);
      continue;
    }
    if (const Qasm2GateDefinition* row = FindQasm2GateDefinition(instruction->opcode)) {
      used[static_cast<size_t>(row - kDefinitions.data())] = true;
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

std::vector<const Qasm2GateDefinition*> Qasm2GateDefinitionsUsed(const InstructionList& list) {
  std::vector<bool> used(kDefinitions.size(), false);
  MarkUsed(list, used);
  std::vector<const Qasm2GateDefinition*> rows;
  for (size_t i = 0; i < kDefinitions.size(); ++i) {
    if (used[i]) rows.push_back(&kDefinitions[i]);
  }
  return rows;
}

}  // namespace zentrix
