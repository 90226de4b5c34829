// Which OpenQASM 3 front end the entries use: today's reader, or the syntax
// tree and its executor. Asked on the calling (Python) thread at each entry,
// and carried into a run's request, so worker threads never read it.
#pragma once

namespace zentrix {

// The tree, unless the environment variable ZENTRIX_QASM3_FRONT_END=old
// chooses today's reader (for comparisons while it remains).
bool UseTreeFrontEnd();

}  // namespace zentrix
