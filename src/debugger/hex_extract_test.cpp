#include "debugger/hex_extract.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace hexweld {
namespace {

using testing::fileBytes;
using testing::ScratchFolder;
using testing::writeFile;

TEST(BytePiece, TakesPositions11To24Trimmed) {
  const std::pair<const char*, const char*> cases[] = {
      {"0B3E:0000 90            NOP", "90"},
      {"0B3E:0000 C70601000100  MOV     WORD PTR [0001],0001", "C70601000100"},
      {"0B3E:0000 0123456789ABCDEF", "0123456789ABCD"},
      {"0B3E:0000 0123456789ABCD", "0123456789ABCD"},
      {"0B3E:0000   90  ", "90"},
      {"0B3E:0000 CB", "CB"},
      {"0B3E:0000 C", "C"},
      {"0B3E:0000 ", ""},
      {"0B3E:0000", ""},
      {"-q", ""},
      {"", ""},
      {"0B3E:0000 Bad command", "Bad command"},
      {"0B3E:0000 \t90", "\t90"},
  };
  for (auto [line, piece] : cases) EXPECT_EQ(bytePiece(line), piece) << "'" << line << "'";
}

struct ExtractCase {
  std::string name;
  std::string instructions;
  long lineCount;
  std::string hex;
};

void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.name; }

class ExtractHexTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractHexTest, JoinsLineCountPlusOnePieces) {
  const ExtractCase& c = GetParam();
  ScratchFolder folder;
  writeFile("hey!.tmp", c.instructions);
  openOutput(2, "whoops.tmp");
  EXPECT_EQ(extractHex(c.lineCount), std::nullopt);
  closeAll();
  EXPECT_EQ(fileBytes("whoops.tmp"), c.hex);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ExtractHexTest,
    ::testing::Values(
        ExtractCase{"OneLineForNoSourceLine", "0B3E:0000 0000          ADD [BX+SI],AL\r\n", 0,
                    "0000"},
        ExtractCase{"ExtraLineIncluded",
                    "0B3E:0000 90            NOP\r\n0B3E:0001 CB            RETF\r\n"
                    "0B3E:0002 0000          ADD [BX+SI],AL\r\n0B3E:0004 FFFF   ???\r\n",
                    2, "90CB0000"},
        ExtractCase{"LowerCaseDigits", "x         b80100\r\nx         cb", 1, "b80100cb"},
        ExtractCase{"LastLineWithoutLineEnd", "x         90\r\nx         CB", 1, "90CB"}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return info.param.name; });

// A byte column that is not whole bytes of hexadecimal digits is reported
// by its line, and nothing of it or after it reaches the hex file.
TEST(ExtractHex, StopsAtALineThatIsNotMachineCode) {
  const std::pair<const char*, const char*> bad[] = {
      {"0B3E:0003 C", "C"},
      {"0B3E:0003 B8\"412        MOV AX,1234", "B8\"412"},
      {"0B3E:0003 Bad command", "Bad command"},
      {"0B3E:0003 B8 01 00      MOV AX,1", "B8 01 00"},
      {"0B3E:0003 \t90", "\t90"},
      // A line without bytes: too short, or a command's echo.
      {"0B3E:0003", ""},
      {"0B3E:0003       ", ""},
      {"-q", ""},
  };
  for (auto [line, piece] : bad) {
    EXPECT_FALSE(isMachineCode(piece)) << piece;
    ScratchFolder folder;
    writeFile("hey!.tmp", std::string("0B3E:0000 B80100\r\n") + line + "\r\n0B3E:0004 CB\r\n");
    openOutput(2, "whoops.tmp");
    EXPECT_EQ(extractHex(2), std::optional<std::string>(line));
    closeAll();
    EXPECT_EQ(fileBytes("whoops.tmp"), "B80100");
  }
}

TEST(ExtractHex, FewerLinesThanNeededFailWith62) {
  const std::pair<const char*, long> cases[] = {
      {"", 0},
      {"0B3E:0000 90            NOP\r\n", 1},
      {"x         90\r\nx         90\r\nx         90\r\n", 3},
  };
  for (auto [instructions, lineCount] : cases) {
    ScratchFolder folder;
    writeFile("hey!.tmp", instructions);
    openOutput(2, "whoops.tmp");
    try {
      extractHex(lineCount);
      ADD_FAILURE() << "no error for lineCount " << lineCount;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, kInputPastEndOfFile) << "lineCount " << lineCount;
    }
  }
}

}  // namespace
}  // namespace hexweld
