/*
 * Holds the operator spellings of the OpenQASM 3 lexer and builds from them an index from a first
 * character to its run of spellings.
 */
#include "qasm/qasm_operator_table.hpp"

namespace zentrix {

const std::array<QASMOperator, 38> QASMOperatorTable = {{
    {"+", 1, 14},   {"++", 2, 151}, {"+=", 2, 158},
    {"-", 1, 16},   {"--", 2, 152}, {"-=", 2, 159}, {"->", 2, 186},
    {"*", 1, 13},   {"**", 2, 153}, {"*=", 2, 160}, {"*/", 2, 197},
    {"/", 1, 18},   {"/=", 2, 161}, {"/*", 2, 196},
    {"%", 1, 8},    {"%=", 2, 167},
    {"=", 1, 22},   {"==", 2, 156},
    {"<", 1, 21},   {"<=", 2, 170}, {"<<", 2, 172}, {"<<=", 3, 165}, {"<-", 2, 185},
    {">", 1, 23},   {">=", 2, 169}, {">>", 2, 171}, {">>=", 3, 166},
    {"!", 1, 4},    {"!=", 2, 157},
    {"&", 1, 9},    {"&&", 2, 155}, {"&=", 2, 162},
    {"|", 1, 32},   {"||", 2, 154}, {"|=", 2, 163},
    {"^", 1, 29},   {"^=", 2, 164},
    {"~", 1, 34},
}};

std::array<QASMOperatorGroup, 256> BuildOperatorIndex() {
  std::array<QASMOperatorGroup, 256> index{};
  for (int32_t i = 0; i < static_cast<int32_t>(QASMOperatorTable.size()); ++i) {
    // The cast to unsigned char keeps bytes above 127 in range. The index depends on each group
    // being contiguous in the table: for example, '<' gets first 18 and count 5.
    QASMOperatorGroup& group = index[static_cast<unsigned char>(QASMOperatorTable[i].text[0])];
    if (group.first < 0) group.first = i;
    group.count += 1;
  }
  return index;
}

}  // namespace zentrix
