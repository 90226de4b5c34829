#pragma once
#include <random>

namespace zentrix {

// The generator of an engine's measurement draws, seeded once when the engine
// is made with 256 bits from the device, so that engines made at the same
// moment (shot workers, engines of either kind) draw independent sequences.
std::mt19937 SeededGenerator(std::random_device& device);

}  // namespace zentrix
