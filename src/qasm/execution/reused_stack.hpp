// Working storage that a thread's calls of one kind reuse from call to call,
// and from shot to shot: a call leases the next free entry for as long as it
// runs and hands it back when it ends, so calls nested in it (a program gate's
// body, a subroutine called from an index) lease entries of their own. The
// lists in an entry keep their capacity, so a loop's calls allocate nothing
// once the first has run.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace zentrix::qasm_execution {

template <class Entry>
class ReusedStack {
 public:
  class Lease {
   public:
    explicit Lease(ReusedStack& stack) : stack_(stack), entry_(stack.Next()) {}
    ~Lease() { stack_.used_ -= 1; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Entry& operator*() const { return entry_; }
    Entry* operator->() const { return &entry_; }

   private:
    ReusedStack& stack_;
    Entry& entry_;
  };

 private:
  Entry& Next() {
    // Entries are held apart so that a lease's entry stays put while deeper calls add more.
    if (used_ == entries_.size()) entries_.push_back(std::make_unique<Entry>());
    return *entries_[used_++];
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  std::size_t used_ = 0;
};

}  // namespace zentrix::qasm_execution
