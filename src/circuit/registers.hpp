#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zentrix {

// Process-wide running totals of the register sizes of each class. A new
// register takes its start index from its class's total and adds its size to
// it; releasing the register gives the size back.
extern std::atomic<int32_t> QuantumRegisterTotal;
extern std::atomic<int32_t> AncillaRegisterTotal;
extern std::atomic<int32_t> ClassicalRegisterTotal;

// The share of a running total one register holds. Only a register made by a
// counting constructor holds one; copies hold none, so they never touch a total.
class RunningTotalShare {
 public:
  RunningTotalShare() = default;
  // Adds size to the total and returns the total as it was before (the start index).
  static RunningTotalShare Take(std::atomic<int32_t>& total, int32_t size, int32_t& start);
  RunningTotalShare(RunningTotalShare&& other) noexcept;
  RunningTotalShare(const RunningTotalShare&) noexcept {}
  RunningTotalShare& operator=(const RunningTotalShare&) noexcept { return *this; }
  ~RunningTotalShare();

 private:
  std::atomic<int32_t>* total_ = nullptr;
  int32_t size_ = 0;
};

// A named block of consecutive qubits. `start` is set from the running total
// and overwritten with the circuit-wide index whenever a circuit lays it out.
class QuantumRegister {
 public:
  QuantumRegister(int32_t size, std::string name);
  QuantumRegister(const QuantumRegister&) = default;  // a copy holds no share of the total
  QuantumRegister& operator=(const QuantumRegister&) = default;

  int32_t size;
  std::string name;
  int32_t start = 0;

 private:
  RunningTotalShare share_;
};

// The same for ancilla qubits, numbered after all quantum-register qubits of a circuit.
class AncillaRegister {
 public:
  AncillaRegister(int32_t size, std::string name);
  AncillaRegister(const AncillaRegister&) = default;
  AncillaRegister& operator=(const AncillaRegister&) = default;

  int32_t size;
  std::string name;
  int32_t start = 0;

 private:
  RunningTotalShare share_;
};

// A named block of consecutive classical bits.
class ClassicalRegister {
 public:
  ClassicalRegister(int32_t size, std::string name);
  ClassicalRegister(const ClassicalRegister&) = default;
  ClassicalRegister& operator=(const ClassicalRegister&) = default;

  std::string name;
  int32_t start = 0;
  int32_t size;
  // Declared as an output by an OpenQASM 3 program; written as "output bit".
  bool is_output = false;

 private:
  RunningTotalShare share_;
};

using QuantumRegisterPtr = std::shared_ptr<QuantumRegister>;
using AncillaRegisterPtr = std::shared_ptr<AncillaRegister>;
using ClassicalRegisterPtr = std::shared_ptr<ClassicalRegister>;

// Circuit-wide index of bit `index` of a register; refuses an index outside
// 0 .. size-1 with std::out_of_range "Register index out of range.".
int32_t RegisterBitAt(int32_t start, int32_t size, int64_t index);

// Text forms, e.g. QuantumRegister(5, 'qr').
std::string RegisterText(const QuantumRegister& reg);
std::string RegisterText(const AncillaRegister& reg);
std::string RegisterText(const ClassicalRegister& reg);

}  // namespace zentrix
