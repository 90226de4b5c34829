/*
 * Numbers register bits with one process-wide running total per register class. Each counting
 * constructor takes the current total as its start and adds its size. The RunningTotalShare it
 * keeps subtracts that size again when the register dies. Bit-index checks and text forms sit
 * beside them.
 */
#include "circuit/registers.hpp"

#include <stdexcept>

namespace zentrix {

std::atomic<int32_t> QuantumRegisterTotal{0};
std::atomic<int32_t> AncillaRegisterTotal{0};
std::atomic<int32_t> ClassicalRegisterTotal{0};

RunningTotalShare RunningTotalShare::Take(std::atomic<int32_t>& total, int32_t size, int32_t& start) {
  RunningTotalShare share;
  // fetch_add returns the old total: with a total of 5, a register of size 3 gets start 5 and
  // leaves the total at 8.
  start = total.fetch_add(size);
  share.total_ = &total;
  share.size_ = size;
  return share;
}

RunningTotalShare::RunningTotalShare(RunningTotalShare&& other) noexcept
    : total_(other.total_), size_(other.size_) {
  // Emptying the source keeps the moved-from share's destructor from giving the size back a second
  // time.
  other.total_ = nullptr;
  other.size_ = 0;
}

RunningTotalShare::~RunningTotalShare() {
  if (total_ != nullptr) total_->fetch_sub(size_);
}

// share_ is declared after start, so start already holds its default 0 when Take overwrites it
// through the reference.
QuantumRegister::QuantumRegister(int32_t size, std::string name)
    : size(size), name(std::move(name)), share_(RunningTotalShare::Take(QuantumRegisterTotal, size, start)) {}

AncillaRegister::AncillaRegister(int32_t size, std::string name)
    : size(size), name(std::move(name)), share_(RunningTotalShare::Take(AncillaRegisterTotal, size, start)) {}

ClassicalRegister::ClassicalRegister(int32_t size, std::string name)
    : name(std::move(name)), size(size), share_(RunningTotalShare::Take(ClassicalRegisterTotal, size, start)) {}

int32_t RegisterBitAt(int32_t start, int32_t size, int64_t index) {
  if (index < 0 || index >= size) throw std::out_of_range("Register index out of range.");
  // Example: start 4 and size 3 give 6 for index 2, while index 3 throws.
  return static_cast<int32_t>(start + index);
}

namespace {

std::string Text(const char* class_name, int32_t size, const std::string& name) {
  return std::string(class_name) + "(" + std::to_string(size) + ", '" + name + "')";
}

}  // namespace

std::string RegisterText(const QuantumRegister& reg) { return Text("QuantumRegister", reg.size, reg.name); }
std::string RegisterText(const AncillaRegister& reg) { return Text("AncillaRegister", reg.size, reg.name); }
std::string RegisterText(const ClassicalRegister& reg) { return Text("ClassicalRegister", reg.size, reg.name); }

}  // namespace zentrix
