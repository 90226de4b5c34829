/*
 * Maps source spellings to token kinds and back. FindKeyword looks a word up in a hash index over
 * kKeywords, built on the first call, and keeps the hit only when the entry's dialect bits include
 * the dialect asked for. MatchOperator groups kOperators by first byte, also once, and returns the
 * longest spelling the text begins with. TokenKindText goes the other way: kinds whose numeric
 * value falls within kClassNames take a class name, and any other kind takes the first operator or
 * keyword entry with that kind.
 */
#include "qasm/syntax/keyword_table.hpp"

#include <array>
#include <unordered_map>
#include <vector>

namespace zentrix::qasm_syntax {
namespace {

// Dialect bits, ORed into a keyword's dialects field; Both marks words reserved in either dialect,
// such as "qreg".
constexpr uint8_t Q2 = 1;
constexpr uint8_t Q3 = 2;
constexpr uint8_t Both = Q2 | Q3;

// One fixed spelling and its kind; operator entries carry 0 for dialects, which nothing reads
// since only kKeywords is indexed by dialect.
struct Spelling {
  std::string_view text;
  TokenKind kind;
  uint8_t dialects;  // keywords only
};

// Reserved words. The OpenQASM 2 words are those of its grammar; every other
// word (gate names "U" and "CX", "pi", function names) is an identifier.
constexpr Spelling kKeywords[] = {
    {"OPENQASM", TokenKind::OpenQasm, Both}, {"include", TokenKind::Include, Both},
    {"qreg", TokenKind::Qreg, Both}, {"creg", TokenKind::Creg, Both}, {"gate", TokenKind::Gate, Both},
    {"opaque", TokenKind::Opaque, Q2}, {"measure", TokenKind::Measure, Both},
    {"reset", TokenKind::Reset, Both}, {"barrier", TokenKind::Barrier, Both}, {"if", TokenKind::If, Both},
    {"defcalgrammar", TokenKind::Defcalgrammar, Q3}, {"def", TokenKind::Def, Q3}, {"cal", TokenKind::Cal, Q3},
    {"defcal", TokenKind::Defcal, Q3}, {"extern", TokenKind::Extern, Q3}, {"box", TokenKind::Box, Q3},
    {"let", TokenKind::Let, Q3}, {"break", TokenKind::Break, Q3}, {"continue", TokenKind::Continue, Q3},
    {"else", TokenKind::Else, Q3}, {"end", TokenKind::End, Q3}, {"return", TokenKind::Return, Q3},
    {"for", TokenKind::For, Q3}, {"while", TokenKind::While, Q3}, {"in", TokenKind::In, Q3},
    {"switch", TokenKind::Switch, Q3}, {"case", TokenKind::Case, Q3}, {"default", TokenKind::Default, Q3},
    {"input", TokenKind::Input, Q3}, {"output", TokenKind::Output, Q3}, {"const", TokenKind::Const, Q3},
    {"readonly", TokenKind::Readonly, Q3}, {"mutable", TokenKind::Mutable, Q3},
    {"qubit", TokenKind::Qubit, Q3}, {"bool", TokenKind::Bool, Q3}, {"bit", TokenKind::Bit, Q3},
    {"int", TokenKind::Int, Q3}, {"uint", TokenKind::Uint, Q3}, {"float", TokenKind::Float, Q3},
    {"angle", TokenKind::Angle, Q3}, {"complex", TokenKind::Complex, Q3}, {"array", TokenKind::Array, Q3},
    {"void", TokenKind::Void, Q3}, {"duration", TokenKind::Duration, Q3}, {"stretch", TokenKind::Stretch, Q3},
    {"gphase", TokenKind::Gphase, Q3}, {"inv", TokenKind::Inv, Q3}, {"pow", TokenKind::Pow, Q3},
    {"ctrl", TokenKind::Ctrl, Q3}, {"negctrl", TokenKind::Negctrl, Q3},
    {"durationof", TokenKind::Durationof, Q3}, {"delay", TokenKind::Delay, Q3},
    {"true", TokenKind::True, Q3}, {"false", TokenKind::False, Q3}, {"print", TokenKind::Print, Q3},
    {"pragma", TokenKind::PragmaWord, Q3},
};

// Punctuation and operators; MatchOperator takes the longest that fits.
constexpr Spelling kOperators[] = {
    {"(", TokenKind::LeftParen, 0}, {")", TokenKind::RightParen, 0}, {"[", TokenKind::LeftBracket, 0},
    {"]", TokenKind::RightBracket, 0}, {"{", TokenKind::LeftBrace, 0}, {"}", TokenKind::RightBrace, 0},
    {",", TokenKind::Comma, 0}, {";", TokenKind::Semicolon, 0}, {":", TokenKind::Colon, 0},
    {".", TokenKind::Dot, 0}, {"@", TokenKind::At, 0}, {"->", TokenKind::Arrow, 0},
    {"=", TokenKind::Equals, 0}, {"#dim", TokenKind::HashDim, 0}, {"#", TokenKind::Hash, 0},
    {"+", TokenKind::Plus, 0}, {"-", TokenKind::Minus, 0}, {"*", TokenKind::Star, 0},
    {"/", TokenKind::Slash, 0}, {"%", TokenKind::Percent, 0}, {"**", TokenKind::Power, 0},
    {"~", TokenKind::Tilde, 0}, {"!", TokenKind::Exclamation, 0}, {"&", TokenKind::Ampersand, 0},
    {"|", TokenKind::Pipe, 0}, {"^", TokenKind::Caret, 0}, {"&&", TokenKind::LogicalAnd, 0},
    {"||", TokenKind::LogicalOr, 0}, {"<<", TokenKind::ShiftLeft, 0}, {">>", TokenKind::ShiftRight, 0},
    {"<", TokenKind::Less, 0}, {"<=", TokenKind::LessEqual, 0}, {">", TokenKind::Greater, 0},
    {">=", TokenKind::GreaterEqual, 0}, {"==", TokenKind::EqualEqual, 0}, {"!=", TokenKind::NotEqual, 0},
    {"++", TokenKind::DoublePlus, 0}, {"+=", TokenKind::PlusEquals, 0}, {"-=", TokenKind::MinusEquals, 0},
    {"*=", TokenKind::StarEquals, 0}, {"/=", TokenKind::SlashEquals, 0}, {"%=", TokenKind::PercentEquals, 0},
    {"**=", TokenKind::PowerEquals, 0}, {"&=", TokenKind::AmpersandEquals, 0},
    {"|=", TokenKind::PipeEquals, 0}, {"^=", TokenKind::CaretEquals, 0},
    {"<<=", TokenKind::ShiftLeftEquals, 0}, {">>=", TokenKind::ShiftRightEquals, 0},
    {"~=", TokenKind::TildeEquals, 0},
};

// Names of the kinds that have no fixed spelling, in enumeration order.
constexpr std::string_view kClassNames[] = {
    "<identifier>", "<integer>", "<float>", "<imaginary>", "<bit string>", "<string>",
    "<timing>", "<hardware qubit>", "<pragma>", "<annotation>", "<end of input>", "<unknown>",
};

}  // namespace

// Example: "opaque" in OpenQasm3 is found, but its dialects Q2 (1) AND the Q3 bit (2) is 0, so
// nothing is returned and the word becomes an identifier.
std::optional<TokenKind> FindKeyword(std::string_view word, Dialect dialect) {
  // Every word of a program is looked up: by hash, built once.
  static const std::unordered_map<std::string_view, const Spelling*> index = [] {
    std::unordered_map<std::string_view, const Spelling*> map;
    // Keys are views into the constexpr array, so they stay valid for the whole program.
    for (const Spelling& entry : kKeywords) map.emplace(entry.text, &entry);
    return map;
  }();
  const auto found = index.find(word);
  // Any dialect other than OpenQasm2 reads the Q3 bit.
  const uint8_t bit = dialect == Dialect::OpenQasm2 ? Q2 : Q3;
  if (found == index.end() || (found->second->dialects & bit) == 0) return std::nullopt;
  return found->second->kind;
}

OperatorMatch MatchOperator(std::string_view text) {
  // The spellings by first character, built once.
  static const std::array<std::vector<const Spelling*>, 256> byFirst = [] {
    std::array<std::vector<const Spelling*>, 256> table;
    // The unsigned char cast keeps bytes at or above 0x80 in 0..255 instead of a negative index;
    // every operator spelling is non-empty, so front() is defined.
    for (const Spelling& entry : kOperators) table[static_cast<unsigned char>(entry.text.front())].push_back(&entry);
    return table;
  }();
  OperatorMatch best;
  // Empty text gives length 0 and kind Unknown, as for text no operator begins.
  if (text.empty()) return best;
  for (const Spelling* entry : byFirst[static_cast<unsigned char>(text.front())]) {
    // The longest match wins whatever the table order: for "**=x" the '*' bucket tries "*" (1),
    // "**" (2), "*=" (no match), "**=" (3), leaving PowerEquals of length 3.
    if (entry->text.size() > best.length && text.substr(0, entry->text.size()) == entry->text) {
      best = {entry->kind, static_cast<uint32_t>(entry->text.size())};
    }
  }
  return best;
}

std::string_view TokenKindText(TokenKind kind) {
  const auto index = static_cast<size_t>(kind);
  // This relies on the class kinds coming first in the enumeration, in the order kClassNames lists
  // them.
  if (index < std::size(kClassNames)) return kClassNames[index];
  // Operators are searched before keywords, each by a linear scan; the first entry with the kind
  // gives its text.
  for (const Spelling& entry : kOperators) {
    if (entry.kind == kind) return entry.text;
  }
  for (const Spelling& entry : kKeywords) {
    if (entry.kind == kind) return entry.text;
  }
  // Reached only by a kind that is neither a class name nor in either table.
  return "<?>";
}

}  // namespace zentrix::qasm_syntax
