/*
 * Checks how parseLine turns one line of source text into operands, prefixes, data bytes and
 * columns. The calls pass the line alone, so there is no name resolver and the default byte coding
 * and 8086 level apply. A test asserts ok before it looks at the parsed fields, and a failed
 * assertion ends that test, so later table rows then go unchecked.
 */
#include "isa/parser.h"

#include <gtest/gtest.h>

namespace dbg {
namespace {

using T = OperandType;

TEST(ParserTest, RegistersWinOverHexNumbers) {
  // AH, BH, CH, DH, BP, DI, ... would not be numbers anyway; check that every
  // register name made of hex-digit-like letters parses as the register.
  for (const char* line : {"MOV AH,BH", "MOV CH,DH", "MOV BP,DI", "MOV AL,CL", "MOV BX,DX"}) {
    ParseResult r = parseLine(line);
    ASSERT_TRUE(r.ok) << line;
    EXPECT_NE(r.instruction.operands[0].type, T::kImmediate) << line;
    EXPECT_NE(r.instruction.operands[1].type, T::kImmediate) << line;
  }
  // BAD is made of hex digits but names no register, so it falls through to a number without
  // needing a leading 0.
  ParseResult r = parseLine("MOV AX,BAD");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.instruction.operands[1].type, T::kImmediate);
  EXPECT_EQ(r.instruction.operands[1].value, 0xBAD);
}

TEST(ParserTest, MemoryOperands) {
  struct Case {
    const char* line;
    Base base;
    uint16_t disp;
    // In bytes: BYTE gives 1, WORD or NEAR 2, FAR or DWORD 4, and 0 means the line states no size,
    // as with LEA.
    uint8_t size;
  } cases[] = {
      {"INC BYTE PTR [BX+SI+1A]", Base::kBxSi, 0x1A, 1},
      {"INC WO [BP]", Base::kBp, 0, 2},
      {"INC WORD [DI-2]", Base::kDi, 0xFFFE, 2},
      {"INC BYTE [1234]", Base::kDirect, 0x1234, 1},
      {"INC BY [SI][BX]", Base::kBxSi, 0, 1},
      {"INC BY 10[BP+DI]+2", Base::kBpDi, 0x12, 1},
      {"JMP FAR [BX]", Base::kBx, 0, 4},
      {"JMP DWORD PTR [BX]", Base::kBx, 0, 4},
      {"JMP NEAR [BX]", Base::kBx, 0, 2},
      {"LEA AX,[BX+DI+FFFF]", Base::kBxDi, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    ParseResult r = parseLine(c.line);
    ASSERT_TRUE(r.ok) << c.line;
    // The memory operand is the last one in every row: operand 0 for INC and JMP, operand 1 for
    // LEA.
    const Operand& op = r.instruction.operands[r.instruction.operandCount - 1];
    EXPECT_EQ(op.type, T::kMemory) << c.line;
    EXPECT_EQ(op.base, c.base) << c.line;
    // Displacements add up as 16-bit hex: 10[BP+DI]+2 gives 0x12, and [DI-2] wraps to 0xFFFE.
    EXPECT_EQ(op.disp, c.disp) << c.line;
    EXPECT_EQ(op.size, c.size) << c.line;
  }
}

TEST(ParserTest, SegmentOverridesBecomeTheLastPrefix) {
  for (const char* line : {"LOCK MOV ES:[BX],AX", "LOCK MOV [ES:BX],AX", "LOCK ES: MOV [BX],AX"}) {
    ParseResult r = parseLine(line);
    ASSERT_TRUE(r.ok) << line;
    ASSERT_EQ(r.instruction.prefixCount, 2) << line;
    EXPECT_EQ(r.instruction.prefixes[0], 0xF0) << line;
    // ES: (26) lands after LOCK (F0) even when it is written inside the operand, behind the
    // mnemonic.
    EXPECT_EQ(r.instruction.prefixes[1], 0x26) << line;
  }
}

TEST(ParserTest, ImmediatesTargetsAndDistances) {
  ParseResult r = parseLine("JMP SHORT 100");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.instruction.operands[0].distance, Distance::kShort);
  EXPECT_EQ(r.instruction.operands[0].value, 0x100);
  r = parseLine("CALL FAR 1234:5678");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.instruction.operands[0].type, T::kFarPointer);
  EXPECT_EQ(r.instruction.operands[0].segment, 0x1234);
  EXPECT_EQ(r.instruction.operands[0].value, 0x5678);
  r = parseLine("MOV AL,-2");
  ASSERT_TRUE(r.ok);
  // The value is held as a word even for AL, so -2 becomes 0xFFFE and this flag keeps the minus
  // sign.
  EXPECT_TRUE(r.instruction.operands[1].negative);
  EXPECT_EQ(r.instruction.operands[1].value, 0xFFFE);
}

TEST(ParserTest, ColumnsOfMnemonicAndOperands) {
  ParseResult r = parseLine("  rep  movsw");
  ASSERT_TRUE(r.ok);
  // The column is that of MOVSW, not of the REP prefix at 2.
  EXPECT_EQ(r.mnemonicColumn, 7);
  r = parseLine("mov   ax , [bx] ; comment");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.mnemonicColumn, 0);
  EXPECT_EQ(r.operandColumn[0], 6);
  EXPECT_EQ(r.operandColumn[1], 11);
  EXPECT_EQ(r.operandColumn[2], 15);  // the end of the text before the comment
}

TEST(ParserTest, CommentMarkInsideAStringIsText) {
  ParseResult r = parseLine("DB ';',\";\" ; real comment");
  ASSERT_TRUE(r.ok);
  // A count of 2 shows that only the third semicolon, outside quotes, ended the text.
  ASSERT_EQ(r.instruction.dataCount, 2);
  EXPECT_EQ(r.instruction.data[0], ';');
  EXPECT_EQ(r.instruction.data[1], ';');
}

TEST(ParserTest, StringsKeepTheirCase) {
  ParseResult r = parseLine("db 'aB'");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.instruction.data[0], 'a');
  EXPECT_EQ(r.instruction.data[1], 'B');
}

}  // namespace
}  // namespace dbg
