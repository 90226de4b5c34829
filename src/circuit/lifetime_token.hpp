#pragma once
#include <memory>

namespace zentrix {

// Lets observers that cannot own an object see whether it still exists: the
// owner embeds a token, observers keep a Watch() and test it for expiry before
// they use their plain pointer. A copied owner gets a token of its own.
class LifetimeToken {
 public:
  LifetimeToken() : alive_(std::make_shared<char>()) {}
  LifetimeToken(const LifetimeToken&) : LifetimeToken() {}
  LifetimeToken& operator=(const LifetimeToken&) { return *this; }

  std::weak_ptr<const void> Watch() const { return alive_; }

 private:
  std::shared_ptr<char> alive_;
};

}  // namespace zentrix
