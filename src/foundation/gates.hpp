#pragma once
#include <cstdint>

namespace zentrix {

// Opcode of an Instruction. The values are fixed (files and tables use them);
// 0 marks an instruction whose kind is not set yet.
enum Gates : int32_t {
  GateUnset = 0,
  GateH = 1, GateX = 2, GateI = 3, GateId = 4, GateT = 5, GateS = 6, GateTdg = 7, GateSdg = 8,
  GateSx = 9, GateSxdg = 10, GateP = 11, GateR = 12, GateRv = 13, GateRx = 14, GateRy = 15,
  GateRz = 16, GateU = 17, GateY = 18, GateZ = 19,
  GateCx = 20, GateCy = 21, GateCz = 22, GateCh = 23, GateCxAlt = 24, GateCp = 25, GateCrx = 26,
  GateCry = 27, GateCrz = 28, GateCs = 29, GateCsdg = 30, GateCsx = 31, GateCu = 32, GateDcx = 33,
  GateEcr = 34, GateIswap = 35, GateRxx = 36, GateRyy = 37, GateRzx = 38, GateRzz = 39, GateSwap = 40,
  GateMeasure = 41, GateBarrierAlt = 42, GateBarrier = 43, GateReset = 44,
  GateCswap = 45, GateCu1 = 46, GateCu3 = 47, GateU1 = 48, GateU2 = 49, GateCcx = 50, GateCcz = 51,
  GateUnnamed52 = 52, GateComposite = 53, GateU0 = 54, GateDelay = 55, GateCt = 56,
  // Parameterised forms: angles are parameter names until values are assigned.
  GatePParam = 57, GateRParam = 58, GateRvParam = 59, GateRxParam = 60, GateRyParam = 61,
  GateRzParam = 62, GateUParam = 63, GateU0Param = 64, GateU1Param = 65, GateU2Param = 66,
  GateDelayParam = 67, GateCpParam = 68, GateCrxParam = 69, GateCryParam = 70, GateCrzParam = 71,
  GateRxxParam = 72, GateRyyParam = 73, GateRzxParam = 74, GateRzzParam = 75, GateCu1Param = 76,
  GateCu3Param = 77, GateCuParam = 78,
  // Parameterised steps of the multi-controlled synthesis.
  GateMcPhaseParam = 79, GateMcRotationParam = 80, GateMcRotationRootParam = 81,
  GateMcCu1Param = 82, GateMcCuParam = 83,
  GateUnitary = 84, GateUnitaryAlt = 85, GateR1 = 86, GateR1Alt = 87, GateCr1 = 88,
  GateCr1Alt = 89, GateU3 = 90,
};

constexpr int32_t kFirstGateId = 1;
constexpr int32_t kLastGateId = 90;

}  // namespace zentrix
