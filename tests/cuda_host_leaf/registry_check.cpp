// Every test program that links the stand-in checks after each test that the
// registry is back where the test found it and that no fault went unnoticed.
#include <gtest/gtest.h>

#include "host_leaf.hpp"

namespace zentrix::host_leaf {
namespace {

class RegistryCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    TakeFaults();
    start_ = LiveNow();
  }

  // Runs before the result printer, so a failure added here belongs to the test.
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const std::string& fault : TakeFaults()) ADD_FAILURE() << "device stand-in: " << fault;
    const Live end = LiveNow();
    if (!(end == start_)) {
      ADD_FAILURE() << "device stand-in registry at the start: " << Describe(start_)
                    << "; at the end: " << Describe(end);
      ResetRegistry();
    }
    ClearInjections();
    ConfigureDevices(DefaultDevices());
  }

  Live start_;
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RegistryCheck);
  return true;
}();

}  // namespace

// Referenced by the stand-in so that linking it brings the check along.
bool RegistryCheckRegistered() { return registered; }

}  // namespace zentrix::host_leaf
