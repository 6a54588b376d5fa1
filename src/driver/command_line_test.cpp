#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/command_tail.h"
#include "runtime/strings.h"

namespace hexweld {
namespace {

TEST(ScanFileNames, SplitsTrimsAndAddsDefaultExtensions) {
  struct Case {
    std::string tail;  // as commandTail() gives it
    std::string source, dest;
  };
  const Case cases[] = {
      {"PROG OUT", "PROG.asm", "OUT.bas"},
      {"PROG    OUT", "PROG.asm", "OUT.bas"},
      {"PROG OUT   ", "PROG.asm", "OUT.bas"},
      {"PROG.S OUT.TXT", "PROG.S", "OUT.TXT"},
      {"A B C", "A.asm", "B.bas"},
      {"A B   C D", "A.asm", "B.bas"},
      {"PROG", "PROG.asm", ""},
      {"PROG\tOUT", "PROG\tOUT.asm", ""},  // a tab is no separator
      {"\tPROG OUT", "\tPROG.asm", "OUT.bas"},
      {"PROG.A X.ASM", "PROG.A", "X.ASM"},
      {"PROG.ASMX Y.BASIC", "PROG.ASMX.asm", "Y.BASIC.bas"},
      {"..\\PROG ..\\OUT", "..\\PROG.asm", "..\\OUT.bas"},
      {"A.B.C D", "A.B.C", "D.bas"},
      {".ASM .", ".ASM", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FileNames n = scanFileNames(trimRight(c.tail));
    EXPECT_EQ(n.source, c.source);
    EXPECT_EQ(n.dest, c.dest);
  }
}

TEST(ScanFileNames, WorksOnTheScannedCommandTail) {
  FileNames n = scanFileNames(trimRight(scanCommandTail("   prog out  ")));
  EXPECT_EQ(n.source, "PROG.asm");
  EXPECT_EQ(n.dest, "OUT.bas");
}

TEST(ArgumentWithInnerBlank, NamesTheFirstArgumentWithABlankOrTabInside) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    std::optional<std::string> named;
  };
  const Case cases[] = {
      {{"prog", "out"}, std::nullopt},
      {{}, std::nullopt},
      {{"  prog  ", "\tout\t", ""}, std::nullopt},  // blanks and tabs around a name
      {{" ", "\t \t"}, std::nullopt},
      {{"prog out"}, "prog out"},
      {{"my prog", "out"}, "my prog"},
      {{"prog", "my out"}, "my out"},
      {{"prog\tout"}, "prog\tout"},
      {{"  a  b  "}, "  a  b  "},
      {{"prog", "out", "c d"}, "c d"},
      {{"a b", "c d"}, "a b"},
      {{"dir name\\prog.asm", "out"}, "dir name\\prog.asm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(argumentWithInnerBlank(c.args), c.named);
  }
}

TEST(HelpRequest, OnlyTheWholeTailAsksForHelp) {
  struct Case {
    std::string tail;
    bool help;
  };
  const Case cases[] = {
      {"-H", true},    {"--HELP", true}, {"/?", true},     {"-H  ", true},
      {"-H X", false}, {"X -H", false},  {"-HELP", false}, {"/", false},
      {"\t-H", false}, {"PROG", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHelpRequest(c.tail), c.help) << c.tail;
}

TEST(VersionRequest, OnlyTheWholeTailAsksForTheVersion) {
  const std::pair<const char*, bool> cases[] = {
      {"--VERSION", true}, {"--VERSION  ", true}, {"--VERSION X", false},
      {"-V", false},       {"VERSION", false},    {"\t--VERSION", false},
      {"", false},
  };
  for (auto [tail, version] : cases) EXPECT_EQ(isVersionRequest(tail), version) << tail;
}

}  // namespace
}  // namespace hexweld
