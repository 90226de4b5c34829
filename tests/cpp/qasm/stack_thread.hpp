#pragma once
// Runs a test's body on a thread with a stack of a chosen size: deep nesting
// is checked against the stack a program's thread has, or a small one where
// recursion would overflow.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace zentrix::qasm_test {

inline void OnStackOf(std::size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  auto start = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace zentrix::qasm_test
