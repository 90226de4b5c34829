#pragma once

namespace zentrix {

// Lets the user stop a synchronous run (Ctrl-C in Python). The caller that
// runs a circuit on its own thread installs a check for that thread only; the
// executor and the shot runner call CheckRunInterruption between instructions
// and between shots, and the check throws to end the run. Other threads (shot
// workers, the job queue's worker, OpenMP teams) have no check installed, so
// they never reach into the caller's world (for the module, the interpreter).
using RunInterruptionCheck = void (*)();

// Installs a check on the calling thread for the scope's lifetime.
class RunInterruptionScope {
 public:
  explicit RunInterruptionScope(RunInterruptionCheck check);
  ~RunInterruptionScope();
  RunInterruptionScope(const RunInterruptionScope&) = delete;
  RunInterruptionScope& operator=(const RunInterruptionScope&) = delete;

 private:
  RunInterruptionCheck previous_;
};

// Calls the calling thread's check, if one is installed; it may throw.
void CheckRunInterruption();

}  // namespace zentrix
