#include "dos/psp.h"

#include <gtest/gtest.h>

#include <string>

namespace dbg {
namespace {

std::string fcbText(const std::array<uint8_t, 12>& fcb) {
  std::string s;
  s += static_cast<char>('0' + fcb[0]);
  s.append(fcb.begin() + 1, fcb.end());
  return s;
}

// File names as INT 21 function 29 (AL=01) reads them into an FCB.
TEST(PspTest, FileNamesFillTheFcbAsDosParsesThem) {
  struct Case {
    const char* text;
    const char* fcb;  // drive digit, then the name and extension fields
    uint8_t result;
    size_t end;  // where the parse stopped
  };
  const Case cases[] = {
      {"foo.com", "0FOO     COM", 0, 7},
      {"  Bar.Txt rest", "0BAR     TXT", 0, 9},
      {"b:x.y", "2X       Y  ", 0, 5},
      {"d:x", "4X          ", 0xFF, 3},  // no drive D
      {"*.txt", "0????????TXT", 1, 5},
      {"a?c", "0A?C        ", 1, 3},
      {"toolongname.extension", "0TOOLONGNEXT", 0, 21},
      {"=  z", "0Z          ", 0, 4},  // one separator skipped
      {"", "0           ", 0, 0},
      {"x/y", "0X          ", 0, 1},  // a switch ends the name
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 12> fcb{};
    size_t pos = 0;
    EXPECT_EQ(parseFileName(c.text, pos, fcb), c.result) << c.text;
    EXPECT_EQ(fcbText(fcb), c.fcb) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

// The bytes the real DEBUG leaves at 005C-0094 after "n foo.com Bar.txt /x"
// (its line upper-cased).
TEST(PspTest, CommandTailAndFcbsAreTheBytesDebugWrites) {
  Memory memory;
  const uint16_t ax = writeCommandTail(memory, 0x0B3C, " FOO.COM BAR.TXT /X");
  EXPECT_EQ(ax, 0x0000);
  const std::string expected =
      std::string("\0FOO     COM\0\0\0\0\0BAR     TXT\0\0\0\0\0\0\0\0", 36) +
      "\x13 FOO.COM BAR.TXT /X\r";
  std::string got;
  for (uint16_t i = 0x5C; i < 0x5C + expected.size(); ++i) {
    got += static_cast<char>(memory.read8(0x0B3C, i));
  }
  EXPECT_EQ(got, expected);
  // A bad drive in the second name shows in AH; a tail is cut to what fits.
  EXPECT_EQ(writeCommandTail(memory, 0x0B3C, " a.b q:c"), 0xFF00);
  writeCommandTail(memory, 0x0B3C, std::string(300, 'x'));
  EXPECT_EQ(memory.read8(0x0B3C, 0x80), kMaxTail);
  EXPECT_EQ(memory.read8(0x0B3C, 0xFF), 0x0D);
}

TEST(PspTest, ProgramSegmentHoldsWhatDosPutsThere) {
  Memory memory;
  memory.write16(0, 0x88, 0x1234);  // INT 22
  writeProgramSegment(memory, 0x0B3C, 0x0B2C);
  EXPECT_EQ(memory.read16(0x0B3C, 0x00), 0x20CD);
  EXPECT_EQ(memory.read16(0x0B3C, 0x02), kMemoryTop);
  EXPECT_EQ(memory.read16(0x0B3C, 0x0A), 0x1234);
  EXPECT_EQ(memory.read16(0x0B3C, 0x2C), 0x0B2C);
  EXPECT_EQ(memory.read8(0x0B3C, 0x18), 1);
  EXPECT_EQ(memory.read8(0x0B3C, 0x1C), 2);
  EXPECT_EQ(memory.read8(0x0B3C, 0x1D), 0xFF);
  EXPECT_EQ(memory.read8(0x0B3C, 0x50), 0xCD);
  EXPECT_EQ(memory.read8(0x0B3C, 0x51), 0x21);
  EXPECT_EQ(memory.read8(0x0B3C, 0x52), 0xCB);
}

TEST(PspTest, TheFileNameOfATailAndItsExtension) {
  struct Case {
    const char* tail;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {" HELLO.COM ARG", "HELLO.COM", "COM"},
      {";=,prog.exe", "prog.exe", "EXE"},
      {" DATA", "DATA", ""},
      {" SUB.D\\FILE", "SUB.D\\FILE", ""},
      {" X.COMMAND/S", "X.COMMAND", "COM"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstFileName(c.tail), c.name) << c.tail;
    EXPECT_EQ(extensionOf(firstFileName(c.tail)), c.ext) << c.tail;
  }
}

}  // namespace
}  // namespace dbg
