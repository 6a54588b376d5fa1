// debug at a terminal: lines are edited (arrows, home/end, backspace/delete,
// history), Ctrl-C cancels the line or the assembly and Ctrl-D at an empty
// prompt ends. Each key sequence is typed once the editor is reading: after
// the output of the step before, when the terminal no longer echoes.
#include <gtest/gtest.h>

#include <string>

#include "blackbox.h"
#include "terminal.h"

namespace {

using blackbox::TempDir;
using blackbox::Terminal;

const std::string kLeft = "\033[D", kRight = "\033[C", kUp = "\033[A", kDown = "\033[B";
const std::string kHome = "\033[H", kEnd = "\033[F", kDelete = "\033[3~", kBackspace = "\x7f";

class DebugOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!t_.started()) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_TRUE(ready("-"));
  }
  // Waits for `text` in the output, then for the editor to read again.
  bool ready(const std::string& text) {
    const std::string& out = t_.readUntil(text);
    EXPECT_NE(out.find(text), std::string::npos) << out;
    return out.find(text) != std::string::npos && t_.waitForNoEcho();
  }
  std::size_t count(const std::string& text) {
    const std::string& out = t_.readUntil(std::string(1, '\0'), std::chrono::milliseconds(0));
    std::size_t n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }

  TempDir dir_;
  Terminal t_{DEBUG_BIN, dir_.path(), {}};
};

TEST_F(DebugOnTerminal, EditsTheLineWithArrowsHomeEndBackspaceAndDelete) {
  t_.type("a0\r");
  ASSERT_TRUE(ready("0B3C:0000 "));
  // "mv ax,1": home, right, insert "o"; end, backspace, "2": "mov ax,2".
  t_.type("mv ax,1" + kHome + kRight + "o" + kEnd + kBackspace + "2\r");
  ASSERT_TRUE(ready("0B3C:0003 "));
  // "xnop": home, delete: "nop".
  t_.type("xnop" + kHome + kDelete + "\r");
  ASSERT_TRUE(ready("0B3C:0004 "));
  // "inc cx" with "dx" over it from the end: left twice, delete, "d".
  t_.type("inc cx" + kLeft + kLeft + kDelete + "d\r");
  ASSERT_TRUE(ready("0B3C:0005 "));
  t_.type("\r");
  ASSERT_TRUE(ready("-"));
  t_.type("u0 l5\r");
  const std::string& out = t_.readUntil("INC     DX");
  EXPECT_NE(out.find("0B3C:0000 B80200        MOV     AX,0002"), std::string::npos) << out;
  EXPECT_NE(out.find("0B3C:0003 90            NOP"), std::string::npos) << out;
  EXPECT_NE(out.find("0B3C:0004 42            INC     DX"), std::string::npos) << out;
}

TEST_F(DebugOnTerminal, UpAndDownWalkThroughTheLinesEnteredBefore) {
  t_.type("e 10 41\r");
  ASSERT_TRUE(ready("-"));
  t_.type("d 10 l1\r");
  ASSERT_TRUE(ready("0B3C:0010  41 "));
  t_.type("e 10 42\r");
  ASSERT_TRUE(ready("-"));
  // Up once is "e 10 42", twice "d 10 l1"; down and up again land on it.
  t_.type(kUp + kUp + kDown + kUp + "\r");
  ASSERT_TRUE(ready("0B3C:0010  42 "));
  // The line recalled is edited like a typed one: "d 10 l1" becomes "d 10 l2".
  t_.type(kUp + kBackspace + "2\r");
  const std::string& out = t_.readUntil("0B3C:0010  42 00 ");
  EXPECT_NE(out.find("0B3C:0010  42 00 "), std::string::npos) << out;
  EXPECT_EQ(count("0B3C:0010  "), 3u) << out;  // three dumps, no other command ran
}

TEST_F(DebugOnTerminal, CtrlCCancelsTheAssemblyAndReturnsToTheCommandPrompt) {
  t_.type("a0\r");
  ASSERT_TRUE(ready("0B3C:0000 "));
  t_.type("mov ax,1\r");
  ASSERT_TRUE(ready("0B3C:0003 "));
  t_.type("mov bx,2\x03");
  ASSERT_TRUE(ready("^C"));
  // Back at "-": the next line is a command, and the cancelled line was not
  // assembled.
  t_.type("u0 l5\r");
  const std::string& out = t_.readUntil("ADD     [BX+SI],AL");
  EXPECT_NE(out.find("0B3C:0000 B80100        MOV     AX,0001\r"), std::string::npos) << out;
  EXPECT_NE(out.find("0B3C:0003 0000          ADD     [BX+SI],AL"), std::string::npos) << out;
  EXPECT_EQ(count("0B3C:0003 "), 2u);  // the prompt, and the listing line
  EXPECT_TRUE(t_.running());
}

TEST_F(DebugOnTerminal, CtrlCDropsACommandLineAndCtrlDAtAnEmptyPromptEnds) {
  t_.type("d 0 l1\x03");
  ASSERT_TRUE(ready("^C"));
  EXPECT_TRUE(t_.running());
  t_.type("\x04");
  EXPECT_EQ(t_.wait(), 0);
  EXPECT_EQ(count("0B3C:0000  00"), 0u) << "the cancelled dump ran";
}

// "e" without a list takes each key as it is typed: a byte changes without
// Enter, Space shows the next one, Ctrl-C ends the command.
TEST_F(DebugOnTerminal, EnterTakesEachKeyAsItIsTyped) {
  t_.type("e 200\r");
  ASSERT_TRUE(ready("0B3C:0200  00."));
  t_.type("4");
  EXPECT_NE(t_.readUntil("00.4").find("00.4"), std::string::npos);
  t_.type("2 ");
  EXPECT_NE(t_.readUntil("00.42   00.").find("00.42   00."), std::string::npos);
  t_.type("7\x03");
  ASSERT_TRUE(ready("^C"));
  t_.type("d 200 l2\r");
  const std::string& out = t_.readUntil("B.");
  EXPECT_NE(out.find("0B3C:0200  42 00"), std::string::npos) << out;
  ASSERT_TRUE(t_.waitForNoEcho());
  t_.type("q\r");
  EXPECT_EQ(t_.wait(), 0);
}

}  // namespace
