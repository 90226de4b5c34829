#pragma once
#include <string>
#include <string_view>

namespace zentrix {

// The text of a run that found no outcome could be drawn from its state,
// numbered as the readers number theirs: "Error E80: There was an error
// executing the quantum circuit. <reason>".
std::string CodedRunFailureText(std::string_view reason);

// Inside a handler: passes the exception being handled on, with an
// InvalidStateError turned into a RunTimeError of its coded text.
[[noreturn]] void RethrowRunFailure();

}  // namespace zentrix
