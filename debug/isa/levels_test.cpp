// The processor levels: the 80186's instructions assemble and list from
// level 186 on (bytes as nasm's `cpu 186` encodes them), the 8086's aliases
// end at the 8086, and level 8086 takes none of the additions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isa/assembler.h"
#include "isa/decoder.h"
#include "isa/encoder.h"
#include "isa/formatter.h"
#include "isa/parser.h"

namespace dbg {
namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) appendHex2(s, b);
  return s;
}

std::vector<uint8_t> bytesOf(std::string_view hexText) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hexText.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hexText.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The listing text of the item the bytes hold at `level`.
std::string listed(const std::vector<uint8_t>& bytes, Level level, int* length = nullptr) {
  Instruction inst =
      decode(CodeBytes(bytes.data(), bytes.size()), 0x100, Decoding::kListing, level);
  if (length) *length = inst.length;
  markLongOperands(inst);
  InstructionText text;
  if (formatInstruction(inst, text) != FormatStatus::kOk) return "(no row)";
  return text.operands.empty() ? text.mnemonic : text.mnemonic + " " + text.operands;
}

struct Line {
  const char* source;  // as written, DEBUG's syntax
  const char* bytes;   // as nasm (cpu 186) encodes the same instruction
  const char* listing;
};

// Each line at level 186 and 286: its bytes, its listing, and the listing
// assembled again to the same bytes.
const Line kLines[] = {
    {"push 1234", "683412", "PUSH 1234"},
    {"push 5", "6A05", "PUSH +05"},
    {"push -1", "6AFF", "PUSH -01"},
    {"push 7f", "6A7F", "PUSH +7F"},
    {"push 80", "688000", "PUSH 0080"},
    {"push -80", "6A80", "PUSH -80"},
    {"push -81", "687FFF", "PUSH FF7F"},
    {"pusha", "60", "PUSHA"},
    {"popa", "61", "POPA"},
    {"bound ax,[bx]", "6207", "BOUND AX,[BX]"},
    {"bound di,[bp+si+1234]", "62BA3412", "BOUND DI,[BP+SI+1234]"},
    {"imul ax,bx,1c", "6BC31C", "IMUL AX,BX,+1C"},
    {"imul cx,[si+4],1234", "694C043412", "IMUL CX,[SI+04],1234"},
    {"imul dx,[bx],-2", "6B17FE", "IMUL DX,[BX],-02"},
    {"imul sp,bp,80", "69E58000", "IMUL SP,BP,0080"},
    {"insb", "6C", "INSB"},
    {"insw", "6D", "INSW"},
    {"outsb", "6E", "OUTSB"},
    {"outsw", "6F", "OUTSW"},
    {"rep insb", "F36C", "REPZ INSB"},
    {"rep outsw", "F36F", "REPZ OUTSW"},
    {"enter 10,0", "C8100000", "ENTER 0010,00"},
    {"enter 0,1", "C8000001", "ENTER 0000,01"},
    {"enter ffff,ff", "C8FFFFFF", "ENTER FFFF,FF"},
    {"leave", "C9", "LEAVE"},
    {"shl ax,4", "C1E004", "SHL AX,04"},
    {"rol byte ptr [bx],7", "C00707", "ROL BYTE PTR [BX],07"},
    {"ror word ptr [bp+2],ff", "C14E02FF", "ROR WORD PTR [BP+02],FF"},
    {"rcl cl,2", "C0D102", "RCL CL,02"},
    {"rcr dx,3", "C1DA03", "RCR DX,03"},
    {"shr bh,8", "C0EF08", "SHR BH,08"},
    {"sar si,1", "D1FE", "SAR SI,1"},  // the 8086's form is shorter
    {"sal bl,5", "C0E305", "SHL BL,05"},
};

TEST(Levels, The80186sInstructionsAssembleAndListFromLevel186On) {
  for (Level level : {Level::k186, Level::k286}) {
    for (const Line& line : kLines) {
      SCOPED_TRACE(line.source);
      const AssembleResult r =
          assembleLine(line.source, 0x100, std::nullopt, nullptr, TextCoding::kBytes, level);
      ASSERT_TRUE(r.ok) << "column " << r.errorColumn;
      EXPECT_EQ(hex(r.bytes), line.bytes);
      int length = 0;
      EXPECT_EQ(listed(r.bytes, level, &length), line.listing);
      EXPECT_EQ(length, static_cast<int>(r.bytes.size()));
      const AssembleResult again =
          assembleLine(line.listing, 0x100, std::nullopt, nullptr, TextCoding::kBytes, level);
      ASSERT_TRUE(again.ok) << line.listing;
      EXPECT_EQ(hex(again.bytes), line.bytes) << line.listing;
    }
  }
}

TEST(Levels, Level8086TakesNoneOfTheAdditions) {
  // Refused where the 8086's assembler refuses them: an unknown mnemonic,
  // an operand no form takes, a third operand.
  struct Refused {
    const char* source;
    int column;
  };
  const Refused kRefused[] = {
      {"pusha", 0},
      {"enter 10,0", 0},
      {"insb", 0},
      {"bound ax,[bx]", 0},
      {"push 1234", 5},
      {"shl ax,4", 7},
      {"rol byte ptr [bx],7", 18},
      {"imul ax,bx,1c", 11},
  };
  for (const Refused& r : kRefused) {
    const AssembleResult result = assembleLine(r.source, 0x100);
    EXPECT_FALSE(result.ok) << r.source;
    EXPECT_EQ(result.errorColumn, r.column) << r.source;
  }
  // Their bytes list as the 8086 has them: DB, or the 8086's own meaning.
  struct Listed {
    const char* bytes;
    const char* at8086;
    const char* at186;
  };
  const Listed kListed[] = {
      {"60", "DB 60", "PUSHA"},
      {"683412", "DB 68", "PUSH 1234"},
      {"C1E004", "DB C1", "SHL AX,04"},
      {"C9", "DB C9", "LEAVE"},
      // POP CS is the 8086's alone; later processors have no segment
      // registers 4 to 7 and no free shift extension 6.
      {"0F", "POP CS", "DB 0F"},
      {"8CE0", "MOV AX,ES", "DB 8C"},
      {"8EE8", "MOV CS,AX", "DB 8E"},
      {"D0F0", "DB D0", "DB D0"},
      {"C0F004", "DB C0", "DB C0"},
      {"63C0", "DB 63", "DB 63"},
      // What both have.
      {"8EC8", "MOV CS,AX", "MOV CS,AX"},
      {"D1E0", "SHL AX,1", "SHL AX,1"},
  };
  for (const Listed& l : kListed) {
    EXPECT_EQ(listed(bytesOf(l.bytes), Level::k8086), l.at8086) << l.bytes;
    EXPECT_EQ(listed(bytesOf(l.bytes), Level::k186), l.at186) << l.bytes;
    EXPECT_EQ(listed(bytesOf(l.bytes), Level::k286), l.at186) << l.bytes;
  }
}

TEST(Levels, ALevelLineNamesItsLevelAndAssemblesNothing) {
  struct Case {
    const char* line;
    std::optional<Level> level;
  };
  const Case kCases[] = {
      {".8086", Level::k8086}, {".186", Level::k186},   {"  .286  ; 80286", Level::k286},
      {".386", std::nullopt},  {".186:", std::nullopt}, {"nop", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(levelOfLine(c.line), c.level) << c.line;
    if (c.level) {
      const AssembleResult r = assembleLine(c.line, 0x100);
      EXPECT_TRUE(r.ok && r.empty) << c.line;
    }
  }
  // A label may start with a dot and stays one.
  const AssembleResult label = assembleLine(".186: nop", 0x100);
  EXPECT_TRUE(label.ok);
  EXPECT_EQ(label.label, ".186");
}

}  // namespace
}  // namespace dbg
