/*
 * Handles a condition's compared value as little-endian 64-bit words, with value as the low word
 * and high_words above it: reading one bit, counting the bit length, printing in decimal and
 * parsing decimal text into words. ValueWords joins the two fields and trims leading zero words
 * for the length and text routines. unsigned __int128 holds each word-sized product or shifted
 * remainder.
 */
#include "circuit/classical_condition.hpp"

#include <algorithm>

namespace zentrix {

namespace {

// The whole value, least significant word first, without leading zero words.
std::vector<uint64_t> ValueWords(const ClassicalCondition& condition) {
  std::vector<uint64_t> words{condition.value};
  words.insert(words.end(), condition.high_words.begin(), condition.high_words.end());
  while (words.size() > 1 && words.back() == 0) words.pop_back();
  return words;
}

}  // namespace

// Word w above 0 is high_words[w-1], and a bit past the end reads 0. Bit 70 is bit 6 of
// high_words[0].
bool ConditionValueBit(const ClassicalCondition& condition, size_t n) {
  const size_t word = n / 64;
  const uint64_t bits = word == 0 ? condition.value
                                  : (word - 1 < condition.high_words.size() ? condition.high_words[word - 1] : 0);
  return ((bits >> (n % 64)) & 1u) != 0;
}

size_t ConditionValueBitLength(const ClassicalCondition& condition) {
  const std::vector<uint64_t> words = ValueWords(condition);
  const uint64_t top = words.back();
  // Counts 64 bits per lower word plus the top word's width: value 5 gives 3, and value 0 gives 0
  // because the trimmed list keeps one zero word.
  size_t length = (words.size() - 1) * 64;
  for (uint64_t rest = top; rest != 0; rest >>= 1) ++length;
  return length;
}

std::string ConditionValueText(const ClassicalCondition& condition) {
  if (condition.high_words.empty()) return std::to_string(condition.value);
  // Repeated division by 10^19, the largest power of ten in a word, gives the digits in groups.
  std::vector<uint64_t> words = ValueWords(condition);
  constexpr uint64_t kGroup = 10000000000000000000ull;
  std::vector<uint64_t> groups;
  while (words.size() > 1 || words.back() != 0) {
    unsigned __int128 remainder = 0;
    for (size_t i = words.size(); i-- > 0;) {
      const unsigned __int128 current = (remainder << 64) | words[i];
      words[i] = static_cast<uint64_t>(current / kGroup);
      remainder = current % kGroup;
    }
    groups.push_back(static_cast<uint64_t>(remainder));
    while (words.size() > 1 && words.back() == 0) words.pop_back();
  }
  // Groups come out least significant first, and only the top group is unpadded, so groups {5, 1}
  // print 1 and then 0000000000000000005.
  std::string text = groups.empty() ? "0" : std::to_string(groups.back());
  for (size_t i = groups.size() - 1; i-- > 0;) {
    const std::string group = std::to_string(groups[i]);
    text += std::string(19 - group.size(), '0') + group;
  }
  return text;
}

bool ParseDecimalWords(std::string_view digits, std::vector<uint64_t>& words) {
  if (digits.empty()) return false;
  std::vector<uint64_t> value{0};
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    // value = value * 10 + digit, word by word.
    unsigned __int128 carry = static_cast<unsigned>(digit - '0');
    for (uint64_t& word : value) {
      const unsigned __int128 current = static_cast<unsigned __int128>(word) * 10 + carry;
      word = static_cast<uint64_t>(current);
      carry = current >> 64;
    }
    // A carry left past the top word appends a new word; leading zeros in the text never add one.
    if (carry != 0) value.push_back(static_cast<uint64_t>(carry));
  }
  words.swap(value);
  return true;
}

}  // namespace zentrix
