#pragma once
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace zentrix {

// A thread started with a stack of a chosen size (a std::thread always gets the
// platform's default, which may be smaller than deep recursion needs). Joined
// by its destructor when still running.
class SizedStackThread {
 public:
  SizedStackThread() = default;
  ~SizedStackThread();
  SizedStackThread(const SizedStackThread&) = delete;
  SizedStackThread& operator=(const SizedStackThread&) = delete;

  // Runs body on a new thread with a stack of stackBytes; std::system_error when
  // no thread can be started (body is then not run).
  void Start(std::size_t stackBytes, std::function<void()> body);
  bool Joinable() const { return started_; }
  void Join();

 private:
  static void* Run(void* self);

  std::function<void()> body_;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace zentrix
