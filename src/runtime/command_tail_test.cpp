#include "runtime/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hexweld {
namespace {

TEST(CommandTail, SkipsLeadingBlanksStopsAtCrOrNulAndUpperCases) {
  struct Case {
    std::string raw, want;
  };
  const Case cases[] = {
      {"   prog out  ", "PROG OUT  "},
      {"   ", ""},
      {"", ""},
      {"\tprog", "\tPROG"},  // a leading tab stays
      {"prog\rout", "PROG"},
      {std::string("ab\0cd", 5), "AB"},
      {"\r", ""},
      {"Mixed.Asm b{}", "MIXED.ASM B{}"},
      {"caf\xe9", "CAF\xe9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(scanCommandTail(c.raw), c.want);
  }
}

TEST(CommandTail, JoinsTheArgumentsWithOneBlankEach) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{}, ""},
      {{"prog", "out"}, "PROG OUT"},
      {{"   prog out  "}, "PROG OUT  "},
      {{"", "prog"}, "PROG"},  // the joining blank is skipped as a leading one
      {{"a\tb"}, "A\tB"},
      {{"prog", "", "out"}, "PROG  OUT"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> storage{"hexweld"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    setArguments(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(commandTail(), c.want);
  }
}

}  // namespace
}  // namespace hexweld
