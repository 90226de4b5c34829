#include "foundation/background_release.hpp"

#include <exception>
#include <thread>

namespace zentrix {

void ReleaseInBackground(std::shared_ptr<const void> held) {
  try {
    std::thread([held = std::move(held)]() mutable { held.reset(); }).detach();
  } catch (const std::exception&) {
    // No thread (std::system_error, std::bad_alloc): the lambda was dropped with what it held, here.
  }
}

}  // namespace zentrix
