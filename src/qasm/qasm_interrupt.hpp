#pragma once
#include <memory>
#include <utility>

#include "foundation/background_release.hpp"

namespace zentrix {

// Thrown when a reader's interrupt check reports a pending interrupt. It is no
// standard exception on purpose: the runners' catches of std::exception must
// let it through, so that a load stops instead of reporting a numbered error.
struct QASMInterrupt {};

// Runs work; when an interrupt stops it, what held owns (a unique_ptr, or the
// caller's last reference of a shared_ptr) is freed in the background, so that
// the stop reaches the user at once, however much the read had built.
template <class Owner, class Work>
auto ReleasingOnInterrupt(Owner& held, Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const QASMInterrupt&) {
    ReleaseInBackground(std::move(held));
    throw;
  }
}

}  // namespace zentrix
