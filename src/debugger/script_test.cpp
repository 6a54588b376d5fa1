#include "debugger/script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/source_lines.h"
#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace hexweld {
namespace {

using testing::fileBytes;
using testing::ScratchFolder;
using testing::writeFile;

TEST(ScriptLine, ExtraUnassembleCommandsPerFull31Lines) {
  const std::pair<long, long> cases[] = {{0, 0},  {1, 0},  {30, 0}, {31, 1},
                                         {61, 1}, {62, 2}, {92, 2}, {93, 3}};
  for (auto [lineCount, extra] : cases) {
    EXPECT_EQ(extraUnassembleCommands(lineCount), extra) << "lineCount " << lineCount;
  }
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::vector<std::string> numberedNops(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("nop");
  return lines;
}

struct ScriptCase {
  std::string name;
  std::string source;
  std::string script;
  std::vector<long> sourceLines;  // of the kept lines
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class WriteScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(WriteScriptTest, WritesScriptAndNumbersKeptLines) {
  const ScriptCase& c = GetParam();
  ScratchFolder folder;
  writeFile("prog.asm", c.source);
  openInput(1, "prog.asm");

  const Script script = writeScript();

  EXPECT_EQ(fileBytes("$!temp!$.a2h"), c.script);
  EXPECT_EQ(script.lineCount, static_cast<long>(c.sourceLines.size()));
  EXPECT_EQ(script.sourceLines, c.sourceLines);
  // debug --call reads a source's lines with the shared reader: the same
  // lines, with the same numbers, as the script holds.
  const std::vector<source::KeptLine> shared = source::keptLines(c.source);
  std::string sharedStart = "a0\r\n";
  std::vector<long> sharedNumbers;
  for (const source::KeptLine& line : shared) {
    sharedStart += line.text + "\r\n";
    sharedNumbers.push_back(line.number);
  }
  EXPECT_EQ(c.script.substr(0, sharedStart.size() + 6), sharedStart + "\r\nu0\r\n");
  EXPECT_EQ(sharedNumbers, c.sourceLines);
  // The hex file exists, empty, and stays open on channel 2 for the hex phase.
  EXPECT_EQ(fileBytes("whoops.tmp"), "");
  writeText(2, "90");
  closeAll();
  EXPECT_EQ(fileBytes("whoops.tmp"), "90");
}

std::vector<std::string> scriptOf(const std::vector<std::string>& kept, int extraU) {
  std::vector<std::string> lines{"a0"};
  lines.insert(lines.end(), kept.begin(), kept.end());
  lines.push_back("");
  lines.push_back("u0");
  for (int i = 0; i < extraU; ++i) lines.push_back("u");
  lines.push_back("q");
  return lines;
}

std::vector<long> oneTo(long n) {
  std::vector<long> v;
  for (long i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WriteScriptTest,
    ::testing::Values(
        ScriptCase{"CommentsOnly", "; one\r\n\r\n   \r\n;two\r\n", crlfLines(scriptOf({}, 0)), {}},
        ScriptCase{"MixedLines",
                   "; header\r\n  mov ax,1  \r\n\r\n\tint 21\r\nret ; back\r\n\t\t\r\n",
                   crlfLines(scriptOf({"mov ax,1", "\tint 21", "ret ; back", "\t\t"}, 0)),
                   {2, 4, 5, 6}},
        ScriptCase{"LastLineWithoutLineEnd",
                   "nop\r\n;c\r\n retf",
                   crlfLines(scriptOf({"nop", "retf"}, 0)),
                   {1, 3}},
        ScriptCase{"LfOnlyLines",
                   "; a Unix file\nnop\n\nretf\n",
                   crlfLines(scriptOf({"nop", "retf"}, 0)),
                   {2, 4}},
        ScriptCase{
            "CrOnlyLines", ";c\rnop\r\rretf", crlfLines(scriptOf({"nop", "retf"}, 0)), {2, 4}},
        ScriptCase{"MixedLineEnds",
                   "; dos\r\nnop\n; stray LF next\r\n\naaa\r\r\nretf\r\n",
                   crlfLines(scriptOf({"nop", "aaa", "retf"}, 0)),
                   {2, 5, 7}},
        ScriptCase{"ByteOrderMarkSkipped",
                   "\xEF\xBB\xBFnop\r\nretf\r\n",
                   crlfLines(scriptOf({"nop", "retf"}, 0)),
                   {1, 2}},
        ScriptCase{"ByteOrderMarkBeforeAComment",
                   "\xEF\xBB\xBF; c\nretf\n",
                   crlfLines(scriptOf({"retf"}, 0)),
                   {2}},
        ScriptCase{"ByteOrderMarkOnlyAtTheStart",
                   "nop\r\n\xEF\xBB\xBFretf\r\n",
                   crlfLines(scriptOf({"nop", "\xEF\xBB\xBFretf"}, 0)),
                   {1, 2}},
        ScriptCase{"CtrlZEndsTheSource",
                   "nop\r\nre\x1atf\r\nnop\r\n",
                   crlfLines(scriptOf({"nop", "re"}, 0)),
                   {1, 2}},
        ScriptCase{
            "NulsDropped", std::string("n\0op\r\n", 6), crlfLines(scriptOf({"nop"}, 0)), {1}},
        ScriptCase{"ThirtyLinesNoExtraU", crlfLines(numberedNops(30)),
                   crlfLines(scriptOf(numberedNops(30), 0)), oneTo(30)},
        ScriptCase{"ThirtyOneLinesOneExtraU", crlfLines(numberedNops(31)),
                   crlfLines(scriptOf(numberedNops(31), 1)), oneTo(31)},
        ScriptCase{"SixtyTwoLinesTwoExtraU", crlfLines(numberedNops(62)),
                   crlfLines(scriptOf(numberedNops(62), 2)), oneTo(62)}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

TEST(WriteScript, SourceStartingWithCtrlZFailsWith62) {
  ScratchFolder folder;
  writeFile("prog.asm", "\x1anop\r\n");
  openInput(1, "prog.asm");
  try {
    writeScript();
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kInputPastEndOfFile);
  }
}

// 16,383 kept lines are read whole, comments in between do not count; the
// 16,384th kept line raises 5 at once and the rest of the source is not read.
TEST(WriteScript, MoreThan16383KeptLinesRaise5WhenTheNextOneIsRead) {
  struct Case {
    long kept;
    bool raises;
  };
  for (const Case c : {Case{16383, false}, Case{16384, true}, Case{20000, true}}) {
    SCOPED_TRACE(c.kept);
    ScratchFolder folder;
    std::string source;
    for (long i = 0; i < c.kept; ++i) source += i % 2 ? "nop\r\n; comment\r\n" : "nop\r\n";
    writeFile("prog.asm", source);
    openInput(1, "prog.asm");
    try {
      const Script script = writeScript();
      EXPECT_FALSE(c.raises);
      EXPECT_EQ(script.lineCount, c.kept);
    } catch (const RuntimeError& e) {
      EXPECT_TRUE(c.raises);
      EXPECT_EQ(e.code, kIllegalFunctionCall);
      // Stopped at the line after the limit: the source is not read to its end.
      EXPECT_FALSE(atEnd(1));
    }
    closeAll();
  }
}

// Every kept line reads back from the script file as it was kept, whatever
// ended it in the source and whatever bytes it holds, in any order asked.
TEST(ScriptLines, ReadTheKeptLinesBackFromTheScript) {
  ScratchFolder folder;
  const std::string longest(32767, 'x');  // as long as a string may be
  using namespace std::string_literals;   // the NULs are part of the source
  writeFile("prog.asm", ";x\r\n  mov ax,bx ;c \r\n\tnop\n\n  db 'a\xE9\x01'\rint 3 \0\0 \r\n"s +
                            longest + "\r\nretf");
  openInput(1, "prog.asm");
  const Script script = writeScript();
  closeAll();
  const std::vector<std::string> kept = {"mov ax,bx ;c", "\tnop", "db 'a\xE9\x01'",
                                         "int 3",        longest, "retf"};
  ASSERT_EQ(script.lineCount, static_cast<long>(kept.size()));
  EXPECT_EQ(script.sourceLines, (std::vector<long>{2, 3, 5, 6, 7, 8}));

  ScriptLines text(script.lineCount);
  // Ascending with gaps, the same line again, back to an earlier one, the last.
  for (long n : {1, 3, 5, 5, 2, 6, 1, 4}) {
    EXPECT_EQ(text(n), kept[n - 1]) << "kept line " << n;
  }
  closeChannel(3);

  // No line before the first or after the last: the closing empty line and
  // the commands after it are no kept lines.
  for (long n : {0L, -1L, script.lineCount + 1}) {
    try {
      text(n);
      ADD_FAILURE() << "kept line " << n << " was read";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, kIllegalFunctionCall) << "kept line " << n;
    }
  }
}

TEST(ScriptLines, RaiseWhenTheScriptIsGoneOrCutShort) {
  struct Case {
    const char* what;
    std::optional<std::string> script;  // none: no script file
    int code;
  };
  const Case cases[] = {
      {"no script file", std::nullopt, 53},
      {"an empty script", "", 62},
      {"the script ends before the line", "a0\r\nnop\r\n", 62},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    if (c.script) writeFile("$!temp!$.a2h", *c.script);
    ScriptLines text(5);
    try {
      text(2);
      ADD_FAILURE() << c.what << ": a line was read";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, c.code) << c.what;
    }
    closeAll();
  }
}

}  // namespace
}  // namespace hexweld
