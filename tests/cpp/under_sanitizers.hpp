#pragma once
// Whether the running program is linked on the sanitized copies of the library: the tests'
// code is compiled once, without sanitizers, for both programs, so it asks at run time. Every
// sanitizer runtime defines __sanitizer_print_stack_trace; a program without one leaves this
// weak reference empty.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace zentrix::testing {

inline bool UnderSanitizers() { return __sanitizer_print_stack_trace != nullptr; }

}  // namespace zentrix::testing
