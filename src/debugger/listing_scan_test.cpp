#include "debugger/listing_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings.h"

namespace hexweld {
namespace {

struct ScanResult {
  std::vector<std::string> copied;
  int linesRead = 0;
  std::vector<long> rejected;
  long prompts = 0;
  std::vector<long> offsets;
};

ScanResult scanAll(const std::vector<std::string>& listing) {
  ScanResult r;
  ListingScan scan;
  for (const std::string& line : listing) {
    ++r.linesRead;
    const ScanStep step = scan.next(line);
    if (step == ScanStep::kStop) break;
    if (step == ScanStep::kCopy) r.copied.push_back(line);
  }
  r.rejected = scan.rejectedPrompts();
  r.prompts = scan.prompts();
  r.offsets = scan.promptOffsets();
  return r;
}

// What DEBUG prints for "a0", nop, retf, "", "u0", "q".
const std::vector<std::string> kTypicalListing = {
    "-a0",
    "0B3E:0000 nop",
    "0B3E:0001 retf",
    "0B3E:0002",
    "-u0",
    "0B3E:0000 90            NOP",
    "0B3E:0001 CB            RETF",
    "0B3E:0002 0000          ADD     [BX+SI],AL",
    "-q",
};

// A kept line as a report names it: its number in the source and its text.
struct KeptLine {
  long sourceLine;
  std::string text;
};

std::vector<long> sourceLinesOf(const std::vector<KeptLine>& kept) {
  std::vector<long> lines;
  for (const KeptLine& k : kept) lines.push_back(k.sourceLine);
  return lines;
}

// A report's lines, its texts taken from `kept`; every text it asks for must
// be of a kept line, asked in ascending order (so the script file is read in
// one pass), and it must say whether it gave any line.
template <typename Report>
std::vector<std::string> linesOf(const Report& report, const std::vector<KeptLine>& kept) {
  std::vector<std::string> lines;
  long lastAsked = 0;
  const KeptText text = [&](long n) {
    EXPECT_TRUE(n >= 1 && n <= static_cast<long>(kept.size())) << "asked for kept line " << n;
    EXPECT_GE(n, lastAsked) << "asked for kept line " << n << " after " << lastAsked;
    lastAsked = n;
    return n >= 1 && n <= static_cast<long>(kept.size()) ? kept[n - 1].text : std::string();
  };
  const bool any =
      report(sourceLinesOf(kept), text, [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(any, !lines.empty());
  return lines;
}

std::vector<std::string> rejectionReport(const std::vector<Rejection>& rejections,
                                         const std::vector<KeptLine>& kept,
                                         TextView view = TextView::kBytes) {
  return linesOf(
      [&](const std::vector<long>& sourceLines, const KeptText& text, const ReportLine& emit) {
        return hexweld::rejectionReport(rejections, sourceLines, text, emit, view);
      },
      kept);
}

std::vector<std::string> longItemReport(const std::vector<long>& promptOffsets,
                                        const std::vector<KeptLine>& kept) {
  return linesOf(
      [&](const std::vector<long>& sourceLines, const KeptText& text, const ReportLine& emit) {
        return hexweld::longItemReport(promptOffsets, sourceLines, text, emit);
      },
      kept);
}

TEST(ListingScan, CopiesWhatFollowsTheFirstUnassembleEcho) {
  struct Case {
    const char* what;
    std::vector<std::string> listing;
    std::vector<std::string> copied;
    int linesRead;
  };
  const Case cases[] = {
      {"typical run: nothing before -u0, the -q echo copied",
       kTypicalListing,
       {"0B3E:0000 90            NOP", "0B3E:0001 CB            RETF",
        "0B3E:0002 0000          ADD     [BX+SI],AL", "-q"},
       9},
      {"two unassembly commands: both blocks, neither -u line",
       {"-a0", "0B3E:0000", "-u0", "A 1", "A 2", "-u", "B 1", "-q"},
       {"A 1", "A 2", "B 1", "-q"},
       8},
      {"an exact q ends the scan, later lines unread",
       {"-u0", "A 1", "q", "A 2", "-u", "B 1"},
       {"A 1"},
       3},
      {"q before any -u ends the scan too", {"-a0", "q", "-u0", "A 1"}, {}, 2},
      {"near misses of q are copied", {"-u", "Q", "q ", "qq", "-q"}, {"Q", "q ", "qq", "-q"}, 5},
      {"-u with more after it still counts as an echo",
       {"junk", "-u100", "A 1", "-uX", "B 1"},
       {"A 1", "B 1"},
       5},
      {"u without the prompt is an ordinary line",
       {"-u0", "u", "-a", "A 1"},
       {"u", "-a", "A 1"},
       4},
      {"no -u line at all: nothing copied", {"Bad command or file name", "-a0"}, {}, 2},
      {"empty lines after -u are copied", {"-u0", "", "A 1"}, {"", "A 1"}, 3},
  };
  for (const Case& c : cases) {
    const ScanResult r = scanAll(c.listing);
    EXPECT_EQ(r.copied, c.copied) << c.what;
    EXPECT_EQ(r.linesRead, c.linesRead) << c.what;
  }
}

TEST(ListingScan, NamesThePromptsFollowedByAnErrorMarker) {
  struct Case {
    const char* what;
    std::vector<std::string> listing;
    std::vector<long> rejected;
  };
  const Case cases[] = {
      {"clean assembly", kTypicalListing, {}},
      {"second line rejected, prompted again for the third",
       {"-a0", "0B3E:0000 nop", "0B3E:0001 mov ax,bx,cx", "^ Error", "0B3E:0001 retf", "0B3E:0002",
        "-u0", "0B3E:0000 90 NOP"},
       {2}},
      {"first and third rejected",
       {"-a0", "0B3E:0000 bad", "^ Error", "0B3E:0000 nop", "0B3E:0001 worse", "^ Error",
        "0B3E:0001", "-u0"},
       {1, 3}},
      {"marker text after the caret, lower-case address",
       {"-a0", "0b3e:0000 bad", "^Error here", "-u0"},
       {1}},
      {"marker without Error, or lower-case error, is not a marker",
       {"-a0", "0B3E:0000 x", "^ here", "^ error", "-u0"},
       {}},
      {"Error without a leading caret is not a marker",
       {"-a0", "0B3E:0000 x", "Error ^", "-u0"},
       {}},
      {"markers after the first -u are ignored",
       {"-a0", "0B3E:0000 nop", "0B3E:0001", "-u0", "^ Error", "-q"},
       {}},
      {"address lines before the -a echo are not prompts",
       {"0000:0000 banner", "-a0", "0B3E:0000 nop", "0B3E:0001 bad", "^ Error", "-u0"},
       {2}},
      {"a marker before any prompt is prompt 0", {"^ Error", "-a0", "0B3E:0000", "-u0"}, {0}},
      {"two markers under one prompt name it once",
       {"-a0", "0B3E:0000 bad", "^ Error", "^ Error", "-u0"},
       {1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanAll(c.listing).rejected, c.rejected) << c.what;
  }
}

TEST(ListingScan, AddressPrompts) {
  const std::pair<const char*, bool> cases[] = {
      {"0B3E:0100", true},  {"0b3e:01ff nop", true}, {"FFFF:FFFF", true},
      {"0B3E:010", false},  {"0B3E-0100", false},    {"G000:0000", false},
      {"0B3:E0100", false}, {"-a0", false},          {"", false},
  };
  for (auto [line, isPrompt] : cases) EXPECT_EQ(beginsWithAddress(line), isPrompt) << line;
}

TEST(RejectionReport, NamesSourceLineNumberTextCaretAndHint) {
  const std::vector<KeptLine> kept = {
      {2, "nop"}, {5, "mov ax,bx,cx"}, {9, "\tinc [bx] ; count"}, {11, "\tpusha"}, {12, "mov ax,"}};
  const StopPlace unknown;
  EXPECT_EQ(rejectionReport({{2, {9, 0}}}, kept),
            (std::vector<std::string>{"Line 5 rejected by DEBUG: mov ax,bx,cx",
                                      "                                   ^"}));
  // Hidden bytes take four columns each, before the caret too.
  EXPECT_EQ(
      rejectionReport({{1, {0, 0}}, {3, {5, 7}}, {4, {1, 9}}}, kept),
      (std::vector<std::string>{
          "Line 2 rejected by DEBUG: nop",
          "                          ^",
          "Line 9 rejected by DEBUG: <09>inc [bx] ; count",
          "                                  ^",
          "Hint: say the size of the memory operand: BYTE PTR [BX] or WORD PTR [BX]",
          "Line 11 rejected by DEBUG: <09>pusha",
          "                               ^",
          "Hint: PUSHA needs .186 (a line .186 before it lets debug take it); the 8086 lacks it",
      }));
  // No caret when the place is not known; a caret past the end of the text
  // stands just after it.
  EXPECT_EQ(rejectionReport({{2, unknown}, {5, {40, 0}}}, kept),
            (std::vector<std::string>{"Line 5 rejected by DEBUG: mov ax,bx,cx",
                                      "Line 12 rejected by DEBUG: mov ax,",
                                      "                                  ^"}));
  // Prompts that no kept line took (before the first, or the closing empty line).
  EXPECT_EQ(rejectionReport({{0, unknown}, {6, {0, 0}}}, kept),
            (std::vector<std::string>{"DEBUG rejected a line of its script",
                                      "DEBUG rejected a line of its script"}));
  EXPECT_TRUE(rejectionReport({}, kept).empty());
}

// The label hints learn from the kept lines which one defines a label first
// (in any case), from the prompts where it stands, and from the rejections
// whether the debugger took it.
TEST(RejectionReport, TellsTheLabelHintsWhereTheRoutineDefinesEachLabel) {
  const std::vector<KeptLine> kept = {{1, "jcxz Skip"}, {2, "db 1,2"},   {4, "skip: nop"},
                                      {5, "SKIP: nop"}, {7, "jz later"}, {8, "later: mov ax,"},
                                      {9, "es: nop"},   {10, "jmp es"}};
  RoutineLabels labels;
  for (std::size_t n = 0; n < kept.size(); ++n) labels.note(kept[n].text, static_cast<long>(n) + 1);
  // As the project's debug lists the lines: the rejected ones take no bytes.
  const std::vector<long> offsets = {0x00, 0x00, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04, 0x04};
  const std::vector<Rejection> rejections = {
      {1, {5, 0x00}}, {4, {0, 0x03}}, {5, {3, 0x03}}, {6, {14, 0x03}}};
  const std::vector<std::string> report = linesOf(
      [&](const std::vector<long>& sourceLines, const KeptText& text, const ReportLine& emit) {
        return hexweld::rejectionReport(rejections, sourceLines, text, emit, TextView::kBytes,
                                        labels, offsets);
      },
      kept);
  EXPECT_EQ(report, (std::vector<std::string>{
                        "Line 1 rejected by DEBUG: jcxz Skip",
                        "                               ^",
                        "Line 5 rejected by DEBUG: SKIP: nop",
                        "                          ^",
                        "Hint: SKIP cannot be a label here: it is defined already on line 4",
                        "Line 7 rejected by DEBUG: jz later",
                        "                             ^",
                        "Hint: LATER is no label defined in the routine: its line 8 was rejected",
                        "Line 8 rejected by DEBUG: later: mov ax,",
                        "                                        ^",
                    }));
}

// A hint is told the level its line is assembled at: the one the last line
// .8086, .186 or .286 before it names, 8086 before any.
TEST(RejectionReport, TellsTheHintsTheLevelOfEachLine) {
  const std::vector<KeptLine> kept = {
      {1, "imul ax,bx"}, {2, ".186 ; 80186 code"}, {3, "imul ax,bx"}, {5, "lmsw ax"},
      {6, ".8086"},      {7, "lmsw ax"},           {8, ".286"},       {9, ".386"}};
  RoutineLabels labels;
  for (std::size_t n = 0; n < kept.size(); ++n) labels.note(kept[n].text, static_cast<long>(n) + 1);
  const std::vector<Rejection> rejections = {{1, {}}, {3, {}}, {4, {}}, {6, {}}, {8, {}}};
  const std::vector<std::string> report = linesOf(
      [&](const std::vector<long>& sourceLines, const KeptText& text, const ReportLine& emit) {
        return hexweld::rejectionReport(rejections, sourceLines, text, emit, TextView::kBytes,
                                        labels);
      },
      kept);
  EXPECT_EQ(report,
            (std::vector<std::string>{
                "Line 1 rejected by DEBUG: imul ax,bx",
                "Hint: IMUL of two operands needs an 80386; the 8086's takes one",
                "Line 3 rejected by DEBUG: imul ax,bx",
                "Hint: IMUL of two operands needs an 80386; at .186 IMUL takes one operand, or "
                "three with a number last (IMUL AX,BX,3)",
                "Line 5 rejected by DEBUG: lmsw ax",
                "Hint: LMSW is a protected-mode instruction of the 80286 (the 0F group), which "
                "debug takes at no level",
                "Line 7 rejected by DEBUG: lmsw ax",
                "Hint: LMSW needs an 80286; DEBUG assembles 8086 instructions only",
                "Line 9 rejected by DEBUG: .386",
                "Hint: .386 is no processor level; the levels debug takes are .8086, .186 and .286",
            }));
}

TEST(RejectionReport, UnderUtf8ShowsCharactersCountsTheCaretInThemAndHintsAMissingOne) {
  const std::vector<KeptLine> kept = {
      {1, "db '\xC3\xA9\xE2\x95\x94',0x1"},  // 'é╔',0x1
      {2, "db '\xC3\xA9\xE2\x82\xAC'"},      // 'é€'
      {3, "db '\x82\xE2\x82\xAC'"},          // not UTF-8 as a whole: no such hint
  };
  EXPECT_EQ(rejectionReport({{1, {10, 0}}, {2, {6, 0}}, {3, {5, 0}}}, kept, TextView::kUtf8),
            (std::vector<std::string>{
                "Line 1 rejected by DEBUG: db '\xC3\xA9\xE2\x95\x94',0x1",
                "                                 ^",
                "Hint: numbers are hexadecimal and take no 0x: write 1, not 0x1",
                "Line 2 rejected by DEBUG: db '\xC3\xA9\xE2\x82\xAC'",
                "                               ^",
                "Hint: \"\xE2\x82\xAC\" (U+20AC) has no CP437 code; a file saved in CP437 "
                "converts with LC_ALL=C",
                "Line 3 rejected by DEBUG: db '<82>\xE2\x82\xAC'",
                "                                  ^",
            }));
  // The same lines under another locale: bytes, and no quoted-character hint.
  EXPECT_EQ(rejectionReport({{2, {6, 0}}}, kept),
            (std::vector<std::string>{"Line 2 rejected by DEBUG: db '<C3><A9><E2><82><AC>'",
                                      "                                      ^"}));
}

TEST(ListingScan, ReadsTheCaretColumnAndOffsetOfEachRejection) {
  ListingScan scan;
  for (std::string_view line : {
           "-a0",
           "0B3C:0000 nop",
           "0B3C:0001 inc [bx]",
           "              ^ Error",
           "0B3C:0001 jz 200",
           "             ^ Error",
           "             ^ Error",  // a second marker for the same line counts once
           "  0B3C:0001 foo",       // blanks before the prompt move the text too
           "            ^ Error",
           "0B3C:0001",
           "^ Error",  // the closing empty line; the caret left of the text is 0
           "-u0",
       })
    scan.next(trim(line), line);
  ASSERT_EQ(scan.rejections().size(), 4u);
  EXPECT_EQ(scan.rejectedPrompts(), (std::vector<long>{2, 3, 4, 5}));
  const std::pair<long, long> expected[] = {{4, 1}, {3, 1}, {0, 1}, {0, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scan.rejections()[i].stop.column, expected[i].first) << i;
    EXPECT_EQ(scan.rejections()[i].stop.offset, expected[i].second) << i;
  }
  // A marker before any prompt says nothing about a place.
  ListingScan early;
  early.next("^ Error", "   ^ Error");
  ASSERT_EQ(early.rejections().size(), 1u);
  EXPECT_EQ(early.rejections()[0].prompt, 0);
  EXPECT_EQ(early.rejections()[0].stop.column, -1);
}

TEST(ListingScan, CountsThePromptsOfTheAssembleEchoOnly) {
  EXPECT_EQ(scanAll(kTypicalListing).prompts, 3);
  // Address lines before "-a" or in the unassembly are no prompts.
  EXPECT_EQ(
      scanAll({"0B3E:0000 x", "-a0", "0B3E:0000 nop", "0B3E:0001", "-u0", "0B3E:0000 90"}).prompts,
      2);
  EXPECT_EQ(scanAll({"-u0", "0B3E:0000 90            NOP"}).prompts, 0);
}

TEST(PromptCountReport, SaysWhenThePromptsDoNotMatchTheScript) {
  const long two = 2;                              // kept lines
  EXPECT_TRUE(promptCountReport(0, two).empty());  // a debugger that shows no prompts
  EXPECT_TRUE(promptCountReport(3, two).empty());
  EXPECT_EQ(promptCountReport(4, two),
            (std::vector<std::string>{"DEBUG's assembly took 4 lines; its script has 3"}));
  EXPECT_EQ(promptCountReport(2, two),
            (std::vector<std::string>{"DEBUG's assembly took 2 lines; its script has 3"}));
  EXPECT_EQ(promptCountReport(1, two),
            (std::vector<std::string>{"DEBUG's assembly took 1 line; its script has 3"}));
}

TEST(ListingScan, KeepsTheOffsetOfEveryPrompt) {
  EXPECT_EQ(scanAll(kTypicalListing).offsets, (std::vector<long>{0, 1, 2}));
  EXPECT_EQ(scanAll({"0B3E:0100 x", "-a0", "0b3e:00ff db 1", "0B3E:FFF0 nop", "0B3E:fff1", "-u0",
                     "0B3E:0000 90"})
                .offsets,
            (std::vector<long>{0xFF, 0xFFF0, 0xFFF1}));
}

TEST(LongItemReport, NamesEveryLineWhoseItemTakesMoreThanSevenBytes) {
  const std::vector<KeptLine> kept = {{1, "mov ax,1"},
                                      {3, "db \"Hello, world!\",0d,0a,\"$\""},
                                      {4, "es: cs: mov ax,[bx+1234]"},
                                      {6, "retf"}};
  struct Case {
    const char* what;
    std::vector<long> offsets;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {"every item fits", {0, 3, 10, 17, 18}, {}},
      {"a 16-byte item",
       {0, 3, 0x13, 0x1A, 0x1B},
       {"Line 3 takes 16 bytes; split it into items of at most 7 bytes: "
        "db \"Hello, world!\",0d,0a,\"$\""}},
      {"prefixes count toward the item",
       {0, 3, 10, 18, 19},
       {"Line 4 takes 8 bytes; split it into items of at most 7 bytes: "
        "es: cs: mov ax,[bx+1234]"}},
      {"two long items, one across the end of the segment",
       {0xFFF0, 0xFFF8, 0xFFFF, 0x0009, 0x000A},
       {"Line 1 takes 8 bytes; split it into items of at most 7 bytes: mov ax,1",
        "Line 4 takes 10 bytes; split it into items of at most 7 bytes: "
        "es: cs: mov ax,[bx+1234]"}},
      {"prompts that do not match the kept lines", {0, 20}, {}},
      {"a debugger that shows no prompts", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(longItemReport(c.offsets, kept), c.report) << c.what;
}

}  // namespace
}  // namespace hexweld
