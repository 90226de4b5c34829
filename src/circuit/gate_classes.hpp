#pragma once
#include "circuit/gate.hpp"

namespace zentrix {

// One class per gate family, so that a gate handed to Python carries the class
// of the method that made it. They add nothing to Gate.
//
// X(Class, "PythonName"), in the order Python registers them.
#define ZENTRIX_PYTHON_GATE_CLASSES(X)                                                                   \
  X(HGate, "HGate") X(XGate, "XGate") X(IGate, "IGate") X(TGate, "TGate") X(SGate, "SGate")              \
  X(TdgGate, "TdgGate") X(SdgGate, "SdgGate") X(SXGate, "SXGate") X(SXdgGate, "SXdgGate")                \
  X(YGate, "YGate") X(ZGate, "ZGate") X(PhaseGate, "PhaseGate") X(RGate, "RGate") X(RVGate, "RvGate")    \
  X(RXGate, "RXGate") X(RYGate, "RYGate") X(RZGate, "RZGate") X(UnitaryGate, "UnitaryGate")              \
  X(UGate, "UGate") X(U0Gate, "U0Gate") X(U1Gate, "U1Gate") X(U2Gate, "U2Gate") X(U3Gate, "U3Gate")      \
  X(CXGate, "CXGate") X(CYGate, "CYGate") X(CZGate, "CZGate") X(CHGate, "CHGate") X(CSGate, "CSGate")    \
  X(CSdgGate, "CSdgGate") X(CSXGate, "CSXGate") X(CPGate, "CPGate") X(CRXGate, "CRXGate")                \
  X(CRYGate, "CRYGate") X(CRZGate, "CRZGate") X(CUGate, "CUGate") X(RXXGate, "RXXGate")                  \
  X(RYYGate, "RYYGate") X(RZXGate, "RZXGate") X(RZZGate, "RZZGate") X(DCXGate, "DCXGate")                \
  X(ECRGate, "ECRGate") X(ISWAPGate, "ISWAPGate") X(SWAPGate, "SWAPGate") X(CU1Gate, "CU1Gate")          \
  X(CU3Gate, "CU3Gate") X(CCXGate, "CCXGate") X(MCXGate, "MCXGate") X(MCYGate, "MCYGate")                \
  X(MCZGate, "MCZGate") X(MCSGate, "MCSGate") X(MCTGate, "MCTGate") X(MCHGate, "MCHGate")                \
  X(MCR1Gate, "MCR1Gate") X(MCU3Gate, "MCU3Gate") X(CCZGate, "CCZGate") X(CSWAPGate, "CSWAPGate")        \
  X(PAULIGate, "PAULIGate") X(RCCXGate, "RCCXGate") X(MCPGate, "MCPGate") X(MCRXGate, "MCRXGate")        \
  X(MCRYGate, "MCRYGate") X(MCRZGate, "MCRZGate") X(GMSGate, "GMSGate") X(RCCCXGate, "RCCCXGate")        \
  X(C3SQRTX, "C3SQRTX") X(MeasGate, "MeasGate") X(ResetGate, "ResetGate") X(UserGate, "UserGate")        \
  X(DelayGate, "DelayGate") X(BarrierGate, "BarrierGate")

#define ZENTRIX_DECLARE_GATE_CLASS(Class, PythonName) \
  class Class : public Gate {                         \
   public:                                            \
    using Gate::Gate;                                 \
  };

ZENTRIX_PYTHON_GATE_CLASSES(ZENTRIX_DECLARE_GATE_CLASS)

// Controlled T, used inside the multi-controlled T construction; Python sees it as a plain Gate.
ZENTRIX_DECLARE_GATE_CLASS(CTGate, "")

#undef ZENTRIX_DECLARE_GATE_CLASS

}  // namespace zentrix
