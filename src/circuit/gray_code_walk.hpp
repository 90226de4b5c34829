#pragma once
// The Gray-code walk that multi-controlled gates are synthesised from.
//
// The 2^n - 1 non-zero Gray-code words of n controls are walked in order. For
// each word, cx gates among the controls make its lead control (its first 1)
// carry the parity of the controls the word holds, and one controlled step goes
// from the lead control to the target: the 2^(n-1)-th root of the gate on words
// with an odd number of ones, its adjoint on the others. The whole acts as the
// gate controlled on all n controls, and the controls end unchanged.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrix {

// 2^(n-1), the root the steps of n controls take.
inline double GrayCodeStepDivisor(size_t control_count) {
  return std::ldexp(1.0, static_cast<int>(control_count) - 1);
}

// A step's angle: theta / 2^(n-1) on odd words, its negative on the others.
inline double GrayCodeStepAngle(double theta, double divisor, bool odd_word) {
  return odd_word ? theta / divisor : -theta / divisor;
}

// Calls cx(from, to) for each cx gate and step(lead, odd_word) for each step, in
// order, with indices into the n controls (character k of a word stands for
// control k, the most significant bit first). A nonzero status of either ends
// the walk and is returned; 0 otherwise.
template <class Cx, class Step>
int32_t WalkGrayCode(size_t n, Cx&& cx, Step&& step) {
  if (n == 0) return 0;
  std::vector<char> word(n);
  std::vector<char> last;
  const uint64_t word_count = uint64_t{1} << n;
  for (uint64_t i = 1; i < word_count; ++i) {
    const uint64_t gray = i ^ (i >> 1);
    size_t ones = 0;
    for (size_t k = 0; k < n; ++k) {
      word[k] = static_cast<char>((gray >> (n - 1 - k)) & 1U);
      ones += static_cast<size_t>(word[k]);
    }
    const size_t lead = static_cast<size_t>(std::find(word.begin(), word.end(), 1) - word.begin());
    if (last.empty()) last = word;
    const size_t changed =
        static_cast<size_t>(std::mismatch(word.begin(), word.end(), last.begin()).first - word.begin());
    int32_t status = 0;
    if (changed < n && changed != lead) {
      status = cx(changed, lead);
    } else if (changed == lead) {
      // A new lead control: it takes the parity of every other control of the word.
      for (size_t j = lead + 1; j < n && status == 0; ++j) {
        if (word[j] != 0) status = cx(j, lead);
      }
    }
    if (status == 0) status = step(lead, ones % 2 == 1);
    if (status != 0) return status;
    last = word;
  }
  return 0;
}

}  // namespace zentrix
