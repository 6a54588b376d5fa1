// debug under bad input. Each bad line stands between two good ones in an
// assemble session; it must get the error marker (and the same address
// prompted again), never a crash or a hang, and the lines around it must
// assemble to their own bytes. A few malformed commands must do the same at
// the command prompt.
#include <gtest/gtest.h>

#include "fault_support.h"

namespace {

namespace fs = std::filesystem;

// Runs debug on `input` under a time limit: a hang ends as status 124.
blackbox::RunResult runDebug(const std::string& input) {
  blackbox::TempDir dir;
  blackbox::RunOptions opt;
  opt.cwd = dir.path();
  opt.stdinBytes = input;
  return blackbox::run("/usr/bin/timeout", {"20", DEBUG_BIN}, opt);
}

std::vector<std::string> outputLines(const std::string& out) { return fault::crlfLines(out); }

bool isMarker(const std::string& line) {
  const std::string t = fault::trimBlanks(line);
  return t.rfind("^", 0) == 0 && t.find("Error") != std::string::npos;
}

struct BadLine {
  const char* name;
  std::string text;
};

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

class BadAssembleLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadAssembleLine, GetsTheMarkerAndLeavesItsNeighboursIntact) {
  const BadLine c = GetParam();
  const auto r = runDebug("a100\r\nnop\r\n" + c.text + "\r\nmov ax,1\r\n\r\nu100 l3\r\nq\r\n");
  ASSERT_EQ(r.status, 0) << "debug crashed or hung (status " << r.status << ")";
  const auto lines = outputLines(r.out);

  // The bad line's echo, then exactly one marker, then the same address again.
  std::size_t echo = 0;
  while (echo < lines.size() && lines[echo].rfind("0B3C:0101 ", 0) != 0) ++echo;
  ASSERT_LT(echo + 2, lines.size()) << r.out.substr(0, 2000);
  EXPECT_TRUE(isMarker(lines[echo + 1])) << lines[echo + 1].substr(0, 200);
  EXPECT_EQ(lines[echo + 2], "0B3C:0101 mov ax,1") << lines[echo + 2].substr(0, 200);
  // The caret stands within the echoed line (or just after it).
  EXPECT_LE(lines[echo + 1].find('^'), lines[echo].size()) << lines[echo + 1].substr(0, 200);

  // The neighbours' bytes, in order, at their addresses.
  const std::string listing =
      "-u100 l3\r\n"
      "0B3C:0100 90            NOP\r\n"
      "0B3C:0101 B80100        MOV     AX,0001\r\n";
  EXPECT_NE(r.out.find(listing), std::string::npos) << r.out.substr(r.out.rfind("-u100"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadAssembleLine,
    ::testing::Values(
        // Malformed operands.
        BadLine{"MissingSecondOperand", "mov ax,"}, BadLine{"MissingFirstOperand", "mov ,bx"},
        BadLine{"ThreeOperands", "mov ax,bx,cx"}, BadLine{"UnclosedMemory", "mov ax,[bx+"},
        BadLine{"BadBaseRegisters", "mov ax,[bx+bp]"}, BadLine{"SizeMissing", "inc [bx]"},
        BadLine{"MismatchedSizes", "mov al,bx"}, BadLine{"SegmentToSegment", "mov ds,es"},
        BadLine{"ImmediateDestination", "mov 5,ax"}, BadLine{"DoubleComma", "add ax,,1"},
        BadLine{"BadFarPointer", "jmp 1234:"}, BadLine{"PrefixOperand", "rep ax"},
        // Unknown mnemonics.
        BadLine{"UnknownMnemonic", "foo ax"}, BadLine{"MnemonicLikeRegister", "ax"},
        BadLine{"PunctuationOnly", "?!@#"},
        // Numbers too large.
        BadLine{"WordTooLarge", "mov ax,12345"}, BadLine{"ByteTooLarge", "mov al,100"},
        BadLine{"DbTooLarge", "db 100"}, BadLine{"DisplacementTooLarge", "mov ax,[bx+10000]"},
        BadLine{"ShortJumpOutOfReach", "jmp short 0300"},
        BadLine{"HugeNumber", "mov ax," + std::string(32760, '9')},
        // Lines of 32,767 characters, the longest debug takes.
        BadLine{"LongGarbageLine", std::string(32767, 'z')},
        BadLine{"LongOperandList", "db " + repeat("1,", 16381) + "1"},
        BadLine{"LongBlanksThenGarbage", std::string(32765, ' ') + "zz"},
        // NUL bytes.
        BadLine{"NulInMnemonic", std::string("mo\0v ax,1", 9)},
        BadLine{"NulsOnly", std::string("\0\0\0", 3)},
        BadLine{"NulAfterInstruction", std::string("mov ax,1\0", 9)},
        // Binary garbage (no line ends and no Ctrl-Z inside).
        BadLine{"BinaryGarbage", "\x01\x02\x7f\x80\x9f\xff\xfe\x1b[2J\x08\x08"},
        BadLine{"HighBytesMnemonic", "\xe9\xe9\xe9 ax"},
        // Unterminated strings.
        BadLine{"UnterminatedDoubleQuote", "db \"abc"},
        BadLine{"UnterminatedSingleQuote", "db 'abc"},
        BadLine{"UnterminatedLongString", "db '" + std::string(32763, 'x')},
        BadLine{"QuoteOutsideDb", "mov ax,'a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that are long but good: the item is assembled, the line after it too.
TEST(LongGoodLines, AssembleWithTheirLongTail) {
  const std::string comment = "mov ax,1 ;" + std::string(32757, 'c');
  const std::string blanks = "nop" + std::string(32764, ' ');
  const auto r =
      runDebug("a100\r\n" + comment + "\r\n" + blanks + "\r\nretf\r\n\r\nu100 l5\r\nq\r\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out.substr(0, 300);
  EXPECT_NE(r.out.find("0B3C:0100 B80100        MOV     AX,0001\r\n"
                       "0B3C:0103 90            NOP\r\n"
                       "0B3C:0104 CB            RETF\r\n"),
            std::string::npos);
}

// Lines longer than 32,767 characters, in an assembly and at the command
// prompt: each is read to its end and dropped with a message naming its
// length and the limit; the lines around it are taken as if it were not there.
TEST(TooLongLines, AreDroppedWithTheirLengthAndTheRestGoesOn) {
  const std::string lines[] = {
      std::string(32768, 'z'),
      std::string(70000, 'q'),
      "mov ax," + std::string(40000, '9'),
      "db " + repeat("1,", 20000) + "1",
      std::string(32767, ' ') + "zz",
      "nop ;" + std::string(40000, 'c'),
  };
  for (const std::string& line : lines) {
    const std::string message = "Line too long (" + std::to_string(line.size()) +
                                " characters, the limit is 32767): dropped\r\n";
    auto r = runDebug("a100\r\nnop\r\n" + line + "\r\nmov ax,1\r\n\r\nu100 l2\r\nq\r\n");
    ASSERT_EQ(r.status, 0) << line.size();
    EXPECT_NE(r.out.find("-a100\r\n" + message + "0B3C:0100 nop\r\n0B3C:0101 mov ax,1\r\n"),
              std::string::npos)
        << r.out.substr(0, 300);
    EXPECT_NE(r.out.find("0B3C:0100 90            NOP\r\n"
                         "0B3C:0101 B80100        MOV     AX,0001\r\n"),
              std::string::npos)
        << r.out.substr(0, 300);
    r = runDebug("e 100 90\r\n" + line + "\r\nu100 l1\r\nq\r\n");
    EXPECT_NE(r.out.find("-e 100 90\r\n-" + message + "-u100 l1\r\n0B3C:0100 90 "),
              std::string::npos)
        << r.out.substr(0, 300);
    EXPECT_LT(r.out.size(), 400u);  // nothing of the line itself is shown
  }
}

// Malformed commands at the prompt: each gets the marker, the session goes on.
TEST(BadCommands, GetTheMarkerAndTheSessionGoesOn) {
  const std::vector<std::string> commands = {
      "u zzzz",
      "d 100 l",
      "e 100 zz",
      "a 12345",
      "u 100 l 10000",
      "d 200 100",
      "x",
      "\x01\x02\x03",
      std::string(32767, 'u'),
      std::string("e 100\0 90", 9),
      "e",
  };
  std::string input;
  for (const auto& c : commands) input += c + "\r\n";
  // A last good command proves the session still runs.
  input += "e 100 90\r\nu100 l1\r\nq\r\n";
  const auto r = runDebug(input);
  ASSERT_EQ(r.status, 0) << "debug crashed or hung (status " << r.status << ")";
  const auto lines = outputLines(r.out);
  std::size_t markers = 0;
  for (const auto& l : lines) markers += isMarker(l);
  EXPECT_EQ(markers, commands.size()) << r.out.substr(0, 3000);
  EXPECT_NE(r.out.find("-u100 l1\r\n0B3C:0100 90            NOP\r\n"), std::string::npos);
}

// Input that ends inside the assembly, or without a line end, ends the
// session without a crash.
TEST(BadCommands, InputEndingAnywhereEndsTheSession) {
  for (const std::string input : {"a100\r\nnop", "a100\r\nmov ax,", "a100\r\n", "u100 l",
                                  "a100\r\nnop\r\n\x1a\r\nq\r\n", "\x1a"}) {
    const auto r = runDebug(input);
    EXPECT_EQ(r.status, 0) << "input: " << input;
  }
}

// ---- faults on record (see the project's fault list) ----

// An empty DB list must not count as an assembled line: it has no bytes, so
// it would shift every later line's listing line.
TEST(DebugFaults, EmptyDbListIsRejected) {
  for (const std::string empty : {"db ''", "db \"\"", "DB''"}) {
    SCOPED_TRACE(empty);
    const auto r = runDebug("a100\r\nnop\r\n" + empty + "\r\nmov ax,1\r\n\r\nq\r\n");
    const auto lines = outputLines(r.out);
    ASSERT_GE(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[2], "0B3C:0101 " + empty);
    EXPECT_TRUE(isMarker(lines[3])) << r.out;
  }
}

// A line of tabs (or tabs and blanks) is not the empty line that ends the
// assembly: hexweld keeps such lines and passes them on as lines to assemble.
// The lines after it must still be assembled, not run as commands.
TEST(DebugFaults, LineOfTabsDoesNotEndTheAssembly) {
  for (const std::string tabs : {"\t", "\t\t", " \t ", "\t; a comment"}) {
    SCOPED_TRACE(testing::PrintToString(tabs));
    const auto r = runDebug("a100\r\nnop\r\n" + tabs + "\r\nmov ax,1\r\n\r\nu100 l2\r\nq\r\n");
    EXPECT_NE(r.out.find("0B3C:0101 mov ax,1\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0B3C:0101 B80100        MOV     AX,0001\r\n"), std::string::npos)
        << r.out;
  }
}

}  // namespace
