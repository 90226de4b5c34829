/*
 * Draws eight words from the device and passes them through a seed sequence to seed the Mersenne
 * Twister.
 */
#include "engine/random_seeding.hpp"

#include <array>

namespace zentrix {

std::mt19937 SeededGenerator(std::random_device& device) {
  std::array<std::random_device::result_type, 8> seed;
  for (auto& value : seed) value = device();
  std::seed_seq sequence(seed.begin(), seed.end());
  return std::mt19937(sequence);
}

}  // namespace zentrix
