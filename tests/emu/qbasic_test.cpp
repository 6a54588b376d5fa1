// Every routine in examples/ is called the way QuickBASIC 4.5 calls it
// (qbasic_call.h): from the loader that hexweld writes with the project's
// debug, and from nasm's bytes of its twin in examples/nasm/, at two offsets
// of DGROUP. Both must return what the fixture says and keep what BASIC
// needs. The harness itself is checked on routines that break those rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "blackbox.h"
#include "converters.h"
#include "example_files.h"
#include "fixture.h"
#include "loader_reader.h"
#include "machine.h"
#include "qbasic_call.h"

namespace emu {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = EXAMPLES_DIR;
// Where SADD(asm$) may land: anywhere in DGROUP, odd offsets too.
constexpr uint16_t kOffsets[] = {0x1235, 0x8A00};

std::vector<std::string> exampleNames() { return asmNames(kExamples); }

std::vector<uint8_t> bytesOf(const std::string& hex) { return digitsToBytes(hex); }

// A routine written for the 80186: its source has a line .186.
bool for186(const std::string& source) { return source.find("\n.186\r") != std::string::npos; }

// Runs `code` as CALL ABSOLUTE runs it at each offset; returns the problems.
std::string runAsBasic(const QbFixture& f, const std::vector<uint8_t>& code, bool allow186) {
  std::string problems;
  for (uint16_t sadd : kOffsets) {
    QbCall call = layoutQbCall(f, sadd);
    call.setup.allow186 = allow186;
    Outcome out = runRoutine(code, call.setup);
    for (const std::string& p : checkQbOutcome(f, call, out, code.size()))
      problems += "at SADD " + std::to_string(sadd) + ": " + p + "\n";
  }
  return problems;
}

class BasicExample : public testing::TestWithParam<std::string> {
 protected:
  std::string source() const { return blackbox::fileBytes(kExamples / (GetParam() + ".asm")); }
  QbFixture fixture() const {
    return parseQbFixture(blackbox::fileBytes(kExamples / (GetParam() + ".expect")));
  }
};

TEST_P(BasicExample, LoaderWrittenByHexweldRunsAsCallAbsoluteRunsIt) {
  const QbFixture f = fixture();
  const std::string loader = hexweldConvert(GetParam(), source());
  ASSERT_FALSE(loader.empty());
  const std::string digits = loaderDigits(loader);
  ASSERT_TRUE(allHexDigits(digits)) << digits;
  // The whole of asm$, the bytes after the routine included.
  EXPECT_EQ(runAsBasic(f, bytesOf(digits), for186(source())), "");
  // The same as nasm's bytes of the twin, wherever the code lands.
  const std::vector<uint8_t> twin =
      nasmAssemble(blackbox::fileBytes(kExamples / "nasm" / (GetParam() + ".nasm")));
  ASSERT_FALSE(twin.empty());
  const std::vector<uint8_t> code = bytesOf(digits);
  for (uint16_t sadd : kOffsets) {
    QbCall call = layoutQbCall(f, sadd);
    call.setup.allow186 = for186(source());
    EXPECT_EQ(lines(compareOutcomes(runRoutine(code, call.setup), runRoutine(twin, call.setup),
                                    std::max(code.size(), twin.size()))),
              "");
  }
}

TEST_P(BasicExample, TwinAssembledByNasmRunsAsCallAbsoluteRunsIt) {
  const std::vector<uint8_t> twin =
      nasmAssemble(blackbox::fileBytes(kExamples / "nasm" / (GetParam() + ".nasm")));
  ASSERT_FALSE(twin.empty());
  EXPECT_EQ(runAsBasic(fixture(), twin, for186(source())), "");
}

// The header names the edited CALL line, with the fixture's arguments, and no
// instruction addresses a fixed offset of DS (under QuickBASIC that is
// BASIC's own data).
TEST_P(BasicExample, NamesItsCallLineAndWritesNoFixedOffset) {
  const std::string text = source();
  const std::string call = "; " + callLine(fixture());
  EXPECT_NE(text.find("\r\n" + call + "\r\n"), std::string::npos) << "no line " << call;
  EXPECT_TRUE(text.starts_with("; " + GetParam() + ".asm - "));
  std::istringstream in(text);
  std::string line;
  const std::regex fixedOffset(R"(\[\s*[0-9A-Fa-f]+\s*\])");
  while (std::getline(in, line)) {
    if (line.starts_with(";")) continue;
    EXPECT_FALSE(std::regex_search(line, fixedOffset)) << line;
  }
  EXPECT_NE(blackbox::fileBytes(kExamples / "README.md").find(GetParam() + ".asm"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Examples, BasicExample, testing::ValuesIn(exampleNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// The complete program in examples/ carries the loader hexweld writes for
// its routine, with the CALL line edited to pass the arguments.
TEST(BasicProgram, CarriesTheLoaderOfItsRoutineWithTheCallLineEdited) {
  const std::string program = blackbox::fileBytes(kExamples / "demo.bas");
  const std::string loader = hexweldConvert("sum", blackbox::fileBytes(kExamples / "sum.asm"));
  ASSERT_FALSE(loader.empty());
  const QbFixture f = parseQbFixture(blackbox::fileBytes(kExamples / "sum.expect"));
  std::string expected = loader;
  const std::string generated = "     CALL ABSOLUTE(SADD(asm$))\r\n";
  const std::size_t at = expected.find(generated);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, generated.size(), "     " + callLine(f) + "\r\n");
  // Every line of the edited loader stands in the program, in order.
  std::size_t from = 0;
  std::istringstream in(expected);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t found = program.find(line + "\n", from);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
    from = found + line.size();
  }
  // ...and nothing else changes asm$.
  auto asmLines = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("asm$ ="); at != std::string::npos;
         at = text.find("asm$ =", at + 1))
      n += at == 0 || text[at - 1] == '\n';
    return n;
  };
  EXPECT_EQ(asmLines(program), asmLines(loader));
}

// The harness catches what QuickBASIC would not survive.
TEST(BasicCallHarness, CatchesRoutinesThatBreakTheRules) {
  const QbFixture f = parseQbFixture("call a% b%\nbefore a%=0002\nafter b%=0004\n");
  struct Case {
    const char* what;
    std::string hex;
    std::string problem;  // a piece of the report
  };
  const Case cases[] = {
      // PUSH BP / MOV BP,SP / MOV BX,[BP+8] / MOV AX,[BX] / ADD AX,AX /
      // MOV BX,[BP+6] / MOV [BX],AX / POP BP / RETF 4
      {"a good routine", "5589E58B5E088B0701C08B5E0689075DCA0400", ""},
      {"RETF without the argument bytes", "5589E58B5E088B0701C08B5E0689075DCB", "SP "},
      {"BP not restored", "89E58B5E088B0701C08B5E068907CA0400", "BP "},
      {"SI changed", "5589E5BE00008B5E088B0701C08B5E0689075DCA0400", "SI "},
      {"DF left set", "5589E5FD8B5E088B0701C08B5E0689075DCA0400", "DF set"},
      // MOV [0100],AX: a fixed offset of DS
      {"a write to DS:0100", "5589E58B5E088B0701C08B5E068907A300015DCA0400", "memory 3000:0100"},
      // the result stored in the wrong argument
      {"the wrong argument", "5589E58B5E088B0701C08B5E0889075DCA0400", "b% is"},
      // MOV AX,000C / JMP AX: an absolute jump within the routine
      {"position-dependent code", "B80C00FFE0CCCCCCCCCCCCCC5589E58B5E088B0701C08B5E0689075DCA0400",
       "did not return"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string report = runAsBasic(f, bytesOf(c.hex), false);
    if (c.problem.empty())
      EXPECT_EQ(report, "");
    else
      EXPECT_NE(report.find(c.problem), std::string::npos) << report;
  }
}

TEST(BasicCallHarness, PushesTheArgumentsAddressesLeftToRightAndAFarReturn) {
  const QbFixture f = parseQbFixture("call a% s$ b%\nbefore s$=\"xy\"\nafter b%=0000\n");
  QbCall call = layoutQbCall(f, 0x1235);
  ASSERT_EQ(call.addresses.size(), 3u);
  EXPECT_EQ(call.setup.frame.pushed, call.addresses);
  EXPECT_EQ(call.setup.frame.codeSeg, call.setup.frame.dataSeg);
  EXPECT_EQ(call.setup.frame.stackSeg, call.setup.frame.dataSeg);
  // MOV AX,[BP+6]... read back what the stack holds at entry: the return IP,
  // CS, then the last argument's address first.
  const Outcome out = runRoutine(bytesOf("CB"), call.setup);
  const uint32_t sp = linear(call.setup.frame.stackSeg, call.setup.frame.entrySp());
  auto word = [&](uint32_t a) { return out.initialMemory[a] | out.initialMemory[a + 1] << 8; };
  EXPECT_EQ(word(sp), kReturnOff);
  EXPECT_EQ(word(sp + 2), kReturnSeg);
  EXPECT_EQ(word(sp + 4), call.addresses[2]);
  EXPECT_EQ(word(sp + 8), call.addresses[0]);
  // The string's descriptor: its length, then where its characters are.
  const uint32_t desc = linear(call.setup.frame.dataSeg, call.addresses[1]);
  EXPECT_EQ(word(desc), 2);
  EXPECT_EQ(word(desc + 2), call.textAt[1]);
  EXPECT_EQ(out.initialMemory[linear(call.setup.frame.dataSeg, call.textAt[1])], 'x');
  // RETF alone leaves the three argument words on the stack.
  EXPECT_NE(lines(checkQbOutcome(f, call, out, 1)).find("RETF 0006"), std::string::npos);
}

TEST(BasicCallFixture, RefusesWhatItCannotCheck) {
  const char* bad[] = {
      "before a%=0001\n",                               // no call
      "call a%\n",                                      // checks nothing
      "call a\nafter a=0001\n",                         // no type
      "call a%\nafter b%=0001\n",                       // not an argument
      "call a%\nafter a%=1\n",                          // not four digits
      "call s$\nbefore s$=\"ab\"\nafter s$=\"abc\"\n",  // length changed
      "call s$\nafter s$=\"ab\"\n",                     // no text before
      "call a%\nafter a%=\"ab\"\n",                     // a string for a word
      "call a%\nfrob a%\n",                             // unknown statement
  };
  for (const char* text : bad) EXPECT_THROW(parseQbFixture(text), std::runtime_error) << text;
}

}  // namespace
}  // namespace emu
