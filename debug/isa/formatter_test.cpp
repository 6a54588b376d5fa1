/*
 * Checks listing text character by character: the columns of a line, the refusal of items that
 * cannot be formatted, and the hex digits. The append functions add to the string they get, so a
 * test reusing one clears it between lines.
 */
#include "isa/formatter.h"

#include <gtest/gtest.h>

namespace dbg {
namespace {

TEST(FormatterTest, ListingColumns) {
  const uint8_t bytes[] = {0xB8, 0x01, 0x00};
  std::string line;
  appendListingLine(line, 0x0B3C, 0, bytes, 3, {"MOV", "AX,0001"});
  EXPECT_EQ(line, "0B3C:0000 B80100        MOV     AX,0001");
  // Counted from 1: bytes from position 11, mnemonic at 25, operands at 33.
  EXPECT_EQ(line.substr(10, 14), "B80100        ");
  EXPECT_EQ(line.substr(24, 3), "MOV");
  EXPECT_EQ(line.substr(32), "AX,0001");
}

TEST(FormatterTest, FullByteColumnAndLongMnemonics) {
  const uint8_t bytes[] = {0xF0, 0x26, 0xC7, 0x07, 0x34, 0x12, 0x00};
  std::string line;
  // Seven bytes give 14 digits and end at position 24, so no padding follows; LOCK MOV then ends
  // at 32, and the operands still get one blank.
  appendListingLine(line, 0x0B3C, 0xFFF9, bytes, 7, {"LOCK MOV", "WORD PTR ES:[BX],1234"});
  EXPECT_EQ(line, "0B3C:FFF9 F026C707341200LOCK MOV WORD PTR ES:[BX],1234");
  line.clear();
  appendListingLine(line, 0x0B3C, 0x10, bytes, 1, {"LOCK", ""});
  EXPECT_EQ(line, "0B3C:0010 F0            LOCK");  // no trailing blanks
  line.clear();
  appendListingLine(line, 0x0B3C, 0x10, bytes, 2, {"REPNZ SCASW", "X"});
  EXPECT_EQ(line, "0B3C:0010 F026          REPNZ SCASW X");
}

TEST(FormatterTest, ItemsItCannotTellAreRefused) {
  // Filled beforehand, so that the check for empty text shows the refusal clears old content.
  InstructionText text{"x", "y"};
  Instruction noRow;  // as the parser leaves an instruction
  noRow.mnemonic = "NOP";
  EXPECT_EQ(formatInstruction(noRow, text), FormatStatus::kNoRow);
  EXPECT_EQ(text.mnemonic + text.operands, "");

  Instruction badPrefix;
  badPrefix.kind = ItemKind::kPrefixes;
  badPrefix.prefixes = {0xF3, 0x0F};
  badPrefix.prefixCount = 2;
  EXPECT_EQ(formatInstruction(badPrefix, text), FormatStatus::kNotAPrefix);
  // The loop stops at prefixCount, so the 0F still in the array is not looked at.
  badPrefix.prefixCount = 1;
  EXPECT_EQ(formatInstruction(badPrefix, text), FormatStatus::kOk);
  EXPECT_EQ(text.mnemonic, "REPZ");
}

TEST(FormatterTest, HexDigits) {
  std::string s;
  appendHex2(s, 0xAF);
  appendHex4(s, 0x0B3C);
  appendHex4(s, 0xFFFF);
  EXPECT_EQ(s, "AF0B3CFFFF");
}

}  // namespace
}  // namespace dbg
