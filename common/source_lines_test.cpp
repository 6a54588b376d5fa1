#include "common/source_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(KeptLine, KeepsTrimmedLinesThatDoNotStartWithSemicolon) {
  struct Case {
    std::string source;
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"     ", std::nullopt},
      {"; a comment", std::nullopt},
      {"   ;indented comment", std::nullopt},
      {";", std::nullopt},
      {"  mov ax,1  ", "mov ax,1"},
      {"mov ax,1 ; load one", "mov ax,1 ; load one"},
      {"\tmov ax,1", "\tmov ax,1"},
      {"\t; after a tab", "\t; after a tab"},
      {"\t\t", "\t\t"},
      {"  nop\t ", "nop\t"},
      {"x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source::keptLine(c.source), c.kept) << "source '" << c.source << "'";
  }
}

// The whole-file reader: each line end, the mark, NULs and Ctrl-Z as hexweld's
// script writer reads them (its tests compare the two on every source they have).
TEST(KeptLines, SplitsAtEachLineEndAndStopsAtCtrlZ) {
  struct Case {
    std::string bytes;
    std::vector<std::pair<long, std::string>> kept;
  };
  const Case cases[] = {
      {"", {}},
      {"\x1anop\r\n", {}},
      {"nop", {{1, "nop"}}},
      {"a\r\nb\nc\rd", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}},
      {"a\r\r\nb", {{1, "a"}, {3, "b"}}},
      {"\xEF\xBB\xBF nop \r\n\xEF\xBB\xBFx", {{1, "nop"}, {2, "\xEF\xBB\xBFx"}}},
      {std::string("n\0op\r\n;c\r\nre\x1atf\r\nnop", 20), {{1, "nop"}, {3, "re"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<long, std::string>> got;
    for (const source::KeptLine& line : source::keptLines(c.bytes))
      got.emplace_back(line.number, line.text);
    EXPECT_EQ(got, c.kept) << "source '" << c.bytes << "'";
  }
}

}  // namespace
