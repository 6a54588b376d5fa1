// The session with a line reader: the reader gets the prompt, a cancelled line
// drops its command (an assembly too) and the session prompts "-" again.
#include "session/line_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "session/session.h"

namespace dbg {
namespace {

// Gives the scripted lines in order; nullopt stands for Ctrl-C. Records the
// prompts it was shown.
class ScriptedReader : public LineReader {
 public:
  explicit ScriptedReader(std::vector<std::optional<std::string>> lines) : lines_(lines) {}
  bool readLine(std::string_view prompt, std::string& line) override {
    prompts.emplace_back(prompt);
    if (next_ == lines_.size()) return false;
    const std::optional<std::string>& l = lines_[next_++];
    if (!l) throw LineCancelled{};
    line = *l;
    return true;
  }
  // Keys for "e" without a list, in key mode only.
  void keyMode(bool on) override { inKeyMode = on; }
  int nextKey() override {
    EXPECT_TRUE(inKeyMode);
    return nextKey_ < keys.size() ? static_cast<unsigned char>(keys[nextKey_++]) : -1;
  }
  std::vector<std::string> prompts;
  std::string keys;
  bool inKeyMode = false;

 private:
  std::vector<std::optional<std::string>> lines_;
  std::size_t next_ = 0;
  std::size_t nextKey_ = 0;
};

TEST(LineReader, GetsThePromptAndCancelsTheAssembly) {
  ScriptedReader reader(
      {"a0", "mov ax,1", std::nullopt, "u0 l4", "a", "nop", "", std::nullopt, "u3 l1"});
  std::istringstream unused;
  std::ostringstream out;
  Session session(unused, out, true);
  session.setLineReader(&reader);
  session.run();
  // After Ctrl-C in the assembly the next prompt is "-"; a later "a"
  // continues after the last line assembled.
  EXPECT_EQ(reader.prompts, (std::vector<std::string>{"-", "0B3C:0000 ", "0B3C:0003 ", "-", "-",
                                                      "0B3C:0003 ", "0B3C:0004 ", "-", "-", "-"}));
  // The output holds no prompt (the reader shows them): the line end after
  // each Ctrl-C, the listings, and the line end at the end of input.
  EXPECT_EQ(out.str(),
            "\r\n"
            "0B3C:0000 B80100        MOV     AX,0001\r\n"
            "0B3C:0003 0000          ADD     [BX+SI],AL\r\n"
            "\r\n"
            "0B3C:0003 90            NOP\r\n"
            "\r\n");
}

// At a terminal "e" takes each key as it comes, no line waited for: the keys
// are echoed as DOS echoes them, except control characters that would act on
// the terminal (ESC of an arrow key); Ctrl-C ends the command, keeping the
// bytes changed before it.
TEST(LineReader, EnterTakesKeysAsTheyAreTyped) {
  ScriptedReader reader({"e 10", "e 12", "d 10 l3"});
  reader.keys = std::string("4\x1b[A1 \x7f") + "2\r7\x03";
  std::istringstream unused;
  std::ostringstream out;
  Session session(unused, out, true);
  session.setLineReader(&reader);
  session.run();
  EXPECT_FALSE(reader.inKeyMode);
  EXPECT_EQ(out.str(),
            "0B3C:0010  00.4[\b \bA1\b \b   00.\x7f\b.2\r\r\n"
            "0B3C:0012  00.7^C\r\n"
            "0B3C:0010  4A 02 00" +
                std::string(42, ' ') + "J..\r\n\r\n");
}

}  // namespace
}  // namespace dbg
