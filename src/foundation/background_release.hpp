// Freeing a large structure (a program's tree, the millions of instructions of
// a circuit being built) takes as long as a second: a read the user stopped
// gives it to a thread of its own, so that the stop is not kept waiting.
#pragma once
#include <memory>

namespace zentrix {

// Drops `held` on a detached thread; where no thread can be started, here.
// The caller hands over the last reference to what it no longer uses.
void ReleaseInBackground(std::shared_ptr<const void> held);

}  // namespace zentrix
