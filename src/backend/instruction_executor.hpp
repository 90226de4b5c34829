#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "circuit/classical_condition.hpp"
#include "engine/engine_class.hpp"
#include "foundation/instruction_index.hpp"

namespace zentrix {

// Width of the instruction text in the progress line.
constexpr size_t kProgressTextWidth = 32;

namespace detail {

// The instruction text cut to the width, or filled up to it with NUL characters.
std::string FitProgressText(std::string text);

// "\rExec: <number> of <total>: " + the fitted instruction text + " " + the
// engine's memory text. number counts from 1.
std::string ProgressLine(int64_t number, size_t total, const std::string& instructionText,
                         const std::string& memoryText);

}  // namespace detail

// Whether an instruction with this condition runs, from the engine's classical
// bits. A register condition reads bit n of the register as 1 only when the
// clbit is exactly 1 (an unset bit, -1, reads 0).
bool ConditionHolds(const ClassicalCondition& condition, EngineClass& engine);

// Sleeps that many nanoseconds, resuming after signals; nothing below 1.
void PauseNanoseconds(int64_t nanoseconds);

}  // namespace zentrix
