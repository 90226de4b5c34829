#include "foundation/run_interruption.hpp"

namespace zentrix {

namespace {

thread_local RunInterruptionCheck installedCheck = nullptr;

}  // namespace

RunInterruptionScope::RunInterruptionScope(RunInterruptionCheck check) : previous_(installedCheck) {
  installedCheck = check;
}

RunInterruptionScope::~RunInterruptionScope() { installedCheck = previous_; }

void CheckRunInterruption() {
  if (installedCheck != nullptr) installedCheck();
}

}  // namespace zentrix
