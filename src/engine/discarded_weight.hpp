#pragma once

namespace zentrix {

// The weight a run's cuts discarded, one split's share at a time: each cut keeps
// 1 - share of what the cuts before it kept, so the total is 1 - prod(1 - share),
// a value in [0, 1] (a plain sum of the shares passes 1 when many splits cut much).
inline double WithDiscardedShare(double discarded, double share) { return discarded + share - discarded * share; }

}  // namespace zentrix
