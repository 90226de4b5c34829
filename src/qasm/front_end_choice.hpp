// Which OpenQASM 3 front end the entries use: today's reader, or the syntax
// tree and its executor. Asked on the calling (Python) thread at each entry,
// and carried into a run's request, so worker threads never read it.
#pragma once

namespace zentrix {

// The environment variable ZENTRIX_QASM3_FRONT_END=tree chooses the tree.
bool UseTreeFrontEnd();

}  // namespace zentrix
