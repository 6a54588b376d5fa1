// Whole runs of hexweld with the project's debug: a source written for the
// real DEBUG of MS-DOS 2 (8087 instructions, numbers with an H suffix, the
// spellings found in old scripts) converts to the bytes that DEBUG assembles,
// and an item too long for one listing line is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_support.h"

namespace {

// Each line with the bytes the real DEBUG 2.10 assembles it to at its offset.
struct Line {
  const char* text;
  const char* bytes;
};
const Line kLines[] = {
    {"finit", "DBE3"},
    {"fld qword ptr [0000]", "DD060000"},
    {"fld st(0)", "D9C0"},
    {"fadd qword ptr [0008]", "DC060800"},
    {"fstp qword ptr [0010]", "DD1E1000"},
    {"fcomp qword ptr [0008]", "DC1E0800"},
    {"fstsw [0018]", "DD3E1800"},
    {"wait", "9B"},
    {"fild word ptr [bp+06]", "DF4606"},
    {"fistp dword ptr [001A]", "DB1E1A00"},
    {"fld tbyte ptr [bx+si+0]", "DB6800"},
    {"fxch st(1)", "D9C9"},
    {"fmulp st(1),st", "DEC9"},
    {"fcompp", "DED9"},
    {"mov ax,[0018]", "A11800"},
    {"xor cx,0003", "81F10300"},
    {"and ax,4100", "250041"},
    {"or cx,1", "81C90100"},
    {"mov cx,[bx+si+0]", "8B4800"},
    {"mov [word bp-04],0001", "C746FC0100"},
    {"es: cs: nop", "262E90"},
    {"push ax,", "50"},
    {"int3", "CC"},
    {"retn", "C3"},
    {"in al,60h", "E460"},
    {"int 21h", "CD21"},
    {"retf 0008h", "CA0800"},
    {"jz 0049h", "74FB"},
    {"loop 0045h", "E2F5"},
    {"db \"OK\",0d,0a,\"$\"", "4F4B0D0A24"},
};

TEST(DebugBytes, SourceForTheRealDebugConvertsToItsBytes) {
  fault::World w;
  std::string source = "; 8087 code and old spellings\r\n";
  std::string hex;
  for (const Line& l : kLines) {
    source += std::string(l.text) + "\r\n";
    hex += l.bytes;
  }
  blackbox::writeFile(w.work() / "prog.asm", source);

  const auto r = w.hexweld({"prog", "out"});

  ASSERT_EQ(r.status, 0) << r.out;
  // The item listed after the last line is zero memory: 0000.
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::expectedLoader(hex + "0000"));
}

TEST(DebugBytes, ItemOfMoreThanSevenBytesIsRefusedWithItsLine) {
  struct Case {
    std::string line;
    int bytes;
  };
  const Case cases[] = {
      {"db \"Hello, world!\",0d,0a,\"$\"", 16},
      {"dw 1,2,3,4", 8},
      {"es: cs: ss: mov word ptr [bx+1234],5678", 9},
  };
  for (const Case& c : cases) {
    fault::World w;
    blackbox::writeFile(w.work() / "prog.asm", "nop\r\n\r\n" + c.line + "\r\nretf\r\n");
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);

    const auto r = w.hexweld({"prog", "out"}, "y");

    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_NE(r.out.find("Line 3 takes " + std::to_string(c.bytes) +
                         " bytes; split it into items of at most 7 bytes: " + c.line + "\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest) << c.line;
    EXPECT_TRUE(fault::tempFilesIn(w.work()).empty()) << c.line;
  }
}

}  // namespace
