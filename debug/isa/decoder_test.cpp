#include "isa/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isa/encoder.h"
#include "isa/formatter.h"

namespace dbg {
namespace {

// The bytes of `hex`, followed by zeros as in a fresh segment.
CodeBytes bytesOf(const char* hex) {
  std::vector<uint8_t> out;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    out.push_back(static_cast<uint8_t>(digit(p[0]) << 4 | digit(p[1])));
  }
  out.resize(out.size() + kDecodeWindow, 0);
  return CodeBytes(out);
}

// The item's text as the listing writes it, LONG marks included.
std::string textOf(Instruction inst) {
  markLongOperands(inst);
  InstructionText t;
  if (formatInstruction(inst, t) != FormatStatus::kOk) return "(no row)";
  return t.operands.empty() ? t.mnemonic : t.mnemonic + " " + t.operands;
}

struct DecodeVector {
  const char* bytes;
  uint16_t address;
  int length;
  const char* text;
};

const DecodeVector kDecodes[] = {
    {"B80100", 0, 3, "MOV AX,0001"},
    {"89D8", 0, 2, "MOV AX,BX"},
    {"8BC3", 0, 2, "MOV AX,BX"},
    {"A10001", 0, 3, "MOV AX,[0100]"},
    {"A20001", 0, 3, "MOV [0100],AL"},
    {"8B481A", 0, 3, "MOV CX,[BX+SI+1A]"},
    {"8B5600", 0, 3, "MOV DX,[BP+00]"},
    {"8945FE", 0, 3, "MOV [DI-02],AX"},
    {"89803412", 0, 4, "MOV [BX+SI+1234],AX"},
    {"8B060001", 0, 4, "MOV AX,[LONG 0100]"},
    {"8EC0", 0, 2, "MOV ES,AX"},
    {"8C0F", 0, 2, "MOV [BX],CS"},
    {"C60705", 0, 3, "MOV BYTE PTR [BX],05"},
    {"C78734127856", 0, 6, "MOV WORD PTR [BX+1234],5678"},
    {"B1FF", 0, 2, "MOV CL,FF"},
    {"93", 0, 1, "XCHG AX,BX"},
    {"86D8", 0, 2, "XCHG AL,BL"},
    {"870F", 0, 2, "XCHG [BX],CX"},
    {"90", 0, 1, "NOP"},
    {"8D31", 0, 2, "LEA SI,[BX+DI]"},
    {"C47E04", 0, 3, "LES DI,[BP+04]"},
    {"FF37", 0, 2, "PUSH [BX]"},
    {"0E", 0, 1, "PUSH CS"},
    {"8F07", 0, 2, "POP [BX]"},
    {"050100", 0, 3, "ADD AX,0001"},
    {"83C301", 0, 3, "ADD BX,+01"},
    {"83C3FF", 0, 3, "ADD BX,-01"},
    {"830780", 0, 3, "ADD WORD PTR [BX],-80"},
    {"800705", 0, 3, "ADD BYTE PTR [BX],05"},
    {"81073412", 0, 4, "ADD WORD PTR [BX],1234"},
    {"0107", 0, 2, "ADD [BX],AX"},
    {"0000", 0, 2, "ADD [BX+SI],AL"},
    {"3D0080", 0, 3, "CMP AX,8000"},
    {"84D8", 0, 2, "TEST AL,BL"},
    {"F60701", 0, 3, "TEST BYTE PTR [BX],01"},
    {"F7D0", 0, 2, "NOT AX"},
    {"F61F", 0, 2, "NEG BYTE PTR [BX]"},
    {"F734", 0, 2, "DIV WORD PTR [SI]"},
    {"FE07", 0, 2, "INC BYTE PTR [BX]"},
    {"FFC0", 0, 2, "INC LONG AX"},
    {"4F", 0, 1, "DEC DI"},
    {"D40A", 0, 2, "AAM"},
    {"D410", 0, 2, "AAM 10"},
    {"D50A", 0, 2, "AAD"},
    {"D1C0", 0, 2, "ROL AX,1"},
    {"D2CB", 0, 2, "ROR BL,CL"},
    {"D117", 0, 2, "RCL WORD PTR [BX],1"},
    {"D3E0", 0, 2, "SHL AX,CL"},
    {"D23F", 0, 2, "SAR BYTE PTR [BX],CL"},
    {"F3A4", 0, 2, "REPZ MOVSB"},
    {"F2AE", 0, 2, "REPNZ SCASB"},
    {"F0FF07", 0, 3, "LOCK INC WORD PTR [BX]"},
    {"26A4", 0, 2, "ES: MOVSB"},
    {"268B07", 0, 3, "MOV AX,ES:[BX]"},
    {"2E8B4702", 0, 4, "MOV AX,CS:[BX+02]"},
    {"36A03412", 0, 4, "MOV AL,SS:[1234]"},
    {"F0268907", 0, 4, "LOCK MOV ES:[BX],AX"},
    {"26F08907", 0, 4, "ES: LOCK MOV [BX],AX"},
    {"EB0E", 0, 2, "JMP 0010"},
    {"EBFE", 5, 2, "JMP 0005"},
    {"E9FD00", 0, 3, "JMP 0100"},
    {"E9FBFF", 7, 3, "JMP NEAR 0005"},
    {"EA78563412", 0, 5, "JMP 1234:5678"},
    {"FFE3", 0, 2, "JMP BX"},
    {"FF27", 0, 2, "JMP [BX]"},
    {"FF2F", 0, 2, "JMP FAR [BX]"},
    {"E8E4FF", 0x19, 3, "CALL 0000"},
    {"E80000", 0, 3, "CALL 0003"},
    {"9A78563412", 0, 5, "CALL 1234:5678"},
    {"FF5702", 0, 3, "CALL [BX+02]"},
    {"FF1F", 0, 2, "CALL FAR [BX]"},
    {"C20400", 0, 3, "RET 0004"},
    {"CB", 0, 1, "RETF"},
    {"74F4", 0x0A, 2, "JZ 0000"},
    {"7280", 0, 2, "JB FF82"},
    {"727F", 0, 2, "JB 0081"},
    {"77FE", 0, 2, "JA 0000"},
    {"7AFE", 0, 2, "JPE 0000"},
    {"E2F2", 0x0C, 2, "LOOP 0000"},
    {"E0FE", 0, 2, "LOOPNZ 0000"},
    {"E1FE", 0, 2, "LOOPZ 0000"},
    {"E371", 0x10, 2, "JCXZ 0083"},
    {"F3EBFE", 0, 3, "REPZ JMP 0001"},
    {"CC", 0, 1, "INT 3"},
    {"CD21", 0, 2, "INT 21"},
    {"E421", 0, 2, "IN AL,21"},
    {"ED", 0, 1, "IN AX,DX"},
    {"E721", 0, 2, "OUT 21,AX"},
    {"83C905", 0, 3, "OR CX,+0005"},  // a form DEBUG never assembles, marked
    {"8321FF", 0, 3, "AND WORD PTR [BX+DI],+FFFF"},
    {"83C105", 0, 3, "ADD CX,+05"},
    {"DF3F", 0, 2, "FISTP QWORD PTR [BX]"},
    {"D8C1", 0, 2, "FADD ST,ST(1)"},
    {"DCC1", 0, 2, "FADD ST(1),ST"},
    {"DED9", 0, 2, "FCOMPP ST(1)"},
    {"DB2E3412", 0, 4, "FLD TBYTE PTR [1234]"},
    {"DE07", 0, 2, "FIADD WORD PTR [BX]"},
    {"DD3F", 0, 2, "FSTSW [BX]"},
    {"DCD1", 0, 2, "FCOM ST(1)"},   // an alias: DEBUG lists it so
    {"D90F", 0, 2, "ESC 09,[BX]"},  // no 8087 instruction
    {"DAE0", 0, 2, "ESC 14,AL"},    // byte registers under an even opcode
    {"D9E2", 0, 2, "ESC 0C,DX"},    // word registers under an odd one
    {"0F", 0, 1, "POP CS"},
    {"8CE0", 0, 2, "MOV AX,ES"},  // segment register 4 is ES again
    {"8EF8", 0, 2, "MOV DS,AX"},  //
    {"D7", 0, 1, "XLAT"},
    {"9B", 0, 1, "WAIT"},
    // Bytes that start no 8086 instruction are one-byte DB items.
    {"60", 0, 1, "DB 60"},
    {"C0", 0, 1, "DB C0"},
    {"D6", 0, 1, "DB D6"},
    {"F1", 0, 1, "DB F1"},
    {"FF38", 0, 1, "DB FF"},    // FF /7
    {"FE10", 0, 1, "DB FE"},    // FE /2
    {"8F08", 0, 1, "DB 8F"},    // POP with a reg field other than 0
    {"C60805", 0, 1, "DB C6"},  // MOV r/m,imm with reg field 1
    {"8DC0", 0, 1, "DB 8D"},    // LEA of a register
    {"C4C0", 0, 1, "DB C4"},    //
    {"FFD8", 0, 1, "DB FF"},    // CALL FAR of a register
    {"D4", 0, 2, "AAM 00"},     // followed by zero memory
    // A prefix that starts no instruction stands alone.
    {"F360", 0, 1, "REPZ"},
    {"2626A4", 0, 1, "ES:"},
    {"F3F3A4", 0, 1, "REPZ"},
    // Items never exceed the byte column: the first prefix goes alone.
    {"F026C78034127856", 0, 1, "LOCK"},
    {"26C78034127856", 0, 7, "MOV WORD PTR ES:[BX+SI+1234],5678"},
};

TEST(DecoderTest, BytesDecodeToTheirText) {
  for (const DecodeVector& v : kDecodes) {
    CodeBytes bytes = bytesOf(v.bytes);
    Instruction inst = decode(bytes, v.address);
    EXPECT_EQ(textOf(inst), v.text) << v.bytes;
    EXPECT_EQ(inst.length, v.length) << v.bytes;
    EXPECT_EQ(inst.address, v.address) << v.bytes;
  }
}

TEST(DecoderTest, JumpTargetsWrapInTheSegment) {
  CodeBytes bytes = bytesOf("EBFC");
  EXPECT_EQ(textOf(decode(bytes, 0)), "JMP FFFE");
  bytes = bytesOf("E90010");
  EXPECT_EQ(textOf(decode(bytes, 0xFFFD)), "JMP 1000");
  // A short jump reaches across the segment's end, so the near one says NEAR.
  bytes = bytesOf("E90200");
  EXPECT_EQ(textOf(decode(bytes, 0xFFFD)), "JMP NEAR 0002");
}

TEST(DecoderTest, AssembledItemsKeepTheirKind) {
  CodeBytes bytes = bytesOf("F3A4263412");
  EXPECT_EQ(textOf(decodeItem(bytes, 0, ItemKind::kPrefixes, 1)), "REPZ");
  EXPECT_EQ(textOf(decodeItem(bytes, 0, ItemKind::kInstruction, 2)), "REPZ MOVSB");
  EXPECT_EQ(textOf(decodeItem(bytes, 0, ItemKind::kBytes, 5)), "DB F3,A4,26,34,12");
  EXPECT_EQ(textOf(decodeItem(bytes.from(1), 1, ItemKind::kWords, 4)), "DW 26A4,1234");
  EXPECT_EQ(textOf(decodeItem(bytes.from(2), 2, ItemKind::kPrefixes, 1)), "ES:");
}

TEST(DecoderTest, EveryFirstByteDecodesWithinTheItemLimit) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; second += 7) {
      uint8_t bytes[kDecodeWindow] = {static_cast<uint8_t>(first),
                                      static_cast<uint8_t>(second),
                                      0x12,
                                      0x34,
                                      0x56,
                                      0x78,
                                      0x9A,
                                      0xBC};
      Instruction inst = decode(bytes, 0x100);
      EXPECT_GE(inst.length, 1);
      EXPECT_LE(inst.length, kMaxItemBytes);
      if (inst.kind == ItemKind::kBytes) {
        EXPECT_EQ(inst.length, 1);
      }
    }
  }
}

}  // namespace
}  // namespace dbg

namespace dbg {
namespace {

TEST(CodeBytesTest, SegmentAndMemoryWrap) {
  // MOV AX,1234 split over the end of a segment: B8 at FFFE, 34 at FFFF, 12 at 0000.
  std::vector<uint8_t> segment(0x10000, 0);
  segment[0xFFFE] = 0xB8;
  segment[0xFFFF] = 0x34;
  segment[0x0000] = 0x12;
  CodeBytes bytes = CodeBytes::inSegment(segment, 0xFFFE);
  EXPECT_EQ(bytes.size(), kDecodeWindow);
  EXPECT_EQ(textOf(decode(bytes, 0xFFFE)), "MOV AX,1234");

  // In 1 MiB of memory the offset wraps within the segment (F000:FFFF is
  // followed by F000:0000), and the linear address at the end of memory.
  std::vector<uint8_t> memory(0x100000, 0);
  memory[0xFFFFF] = 0xB0;  // F000:FFFF, MOV AL,
  memory[0xF0000] = 0x42;  // F000:0000
  EXPECT_EQ(textOf(decode(CodeBytes::inMemory(memory, 0xF000, 0xFFFF), 0xFFFF)), "MOV AL,42");
  memory[0xFFFF0 + 0xF] = 0xB4;  // FFFF:000F, MOV AH,
  memory[0x00000] = 0x99;        // FFFF:0010 is linear 100000, which wraps to 0
  EXPECT_EQ(textOf(decode(CodeBytes::inMemory(memory, 0xFFFF, 0x000F), 0x000F)), "MOV AH,99");
}

TEST(CodeBytesTest, InstructionsNeverReadPastTheBytesGiven) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
    int length;
  };
  const Case cases[] = {
      {{0xB8, 0x34, 0x12}, "MOV AX,1234", 3},
      {{0xB8, 0x34}, "DB B8", 1},        // the immediate is cut off
      {{0x8B, 0x87, 0x34}, "DB 8B", 1},  // the displacement is cut off
      {{0x8B}, "DB 8B", 1},              // the ModRM byte is missing
      {{0xD4}, "DB D4", 1},              // AAM's second byte is missing
      {{0xD4, 0x0A}, "AAM", 2},
      {{0x26, 0x8B}, "ES:", 1},                // a prefix before a cut-off instruction
      {{0xEA, 0x00, 0x01, 0x00}, "DB EA", 1},  // a far pointer one byte short
  };
  for (const Case& c : cases) {
    Instruction inst = decode(CodeBytes(c.bytes), 0x100);
    EXPECT_EQ(textOf(inst), c.text);
    EXPECT_EQ(inst.length, c.length) << c.text;
  }
  // A view of more than kDecodeWindow bytes keeps the first ones.
  std::vector<uint8_t> many(40, 0x90);
  EXPECT_EQ(CodeBytes(many).size(), kDecodeWindow);
  EXPECT_EQ(CodeBytes(many).from(10).size(), kDecodeWindow - 10);
}

}  // namespace
}  // namespace dbg
