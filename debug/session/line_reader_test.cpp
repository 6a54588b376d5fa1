// The session with a line reader: the reader gets the prompt, a cancelled line
// drops its command (an assembly too) and the session prompts "-" again.
#include "session/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Input made as it is read: `count` copies of `fill`, then `rest`; nothing of
// it is held, so a line of any length costs the test no memory.
class MadeInput : public std::streambuf {
 public:
  MadeInput(size_t count, char fill, std::string rest)
      : left_(count), fill_(fill), rest_(std::move(rest)) {}

 protected:
  int_type underflow() override {
    if (left_ > 0) {
      const size_t n = std::min(left_, block_.size());
      std::fill_n(block_.begin(), n, fill_);
      left_ -= n;
      setg(block_.data(), block_.data(), block_.data() + n);
    } else if (!restGiven_) {
      restGiven_ = true;
      if (rest_.empty()) return traits_type::eof();
      setg(rest_.data(), rest_.data(), rest_.data() + rest_.size());
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  size_t left_;
  char fill_;
  std::string rest_;
  bool restGiven_ = false;
  std::array<char, 1 << 16> block_{};
};

struct Read {
  LineStatus status;
  std::string line;
  size_t length;
};

std::vector<Read> readAll(std::istream& in) {
  std::vector<Read> reads;
  for (;;) {
    Read r{};
    r.status = readInputLine(in, r.line, r.length);
    reads.push_back(r);
    if (r.status == LineStatus::kEnded) return reads;
  }
}

TEST(InputLines, TakeLinesUpToTheLimitAndDropLongerOnes) {
  const std::string longest(kMaxInputLine, 'x');
  const std::string tooLong(kMaxInputLine + 1, 'y');
  struct Case {
    std::string input;
    std::vector<std::pair<LineStatus, std::string>> lines;  // the line, or its length
  };
  using S = LineStatus;
  const Case cases[] = {
      {"a\nbc\r\n\n", {{S::kLine, "a"}, {S::kLine, "bc"}, {S::kLine, ""}}},
      {"no end", {{S::kLine, "no end"}}},
      {"cr\r", {{S::kLine, "cr"}}},
      {"in\rside\n", {{S::kLine, "in\rside"}}},
      {"", {}},
      {longest + "\n" + longest + "\r\nz",
       {{S::kLine, longest}, {S::kLine, longest}, {S::kLine, "z"}}},
      {tooLong + "\nz\n", {{S::kTooLong, "32768"}, {S::kLine, "z"}}},
      {tooLong + "\r\n" + tooLong, {{S::kTooLong, "32768"}, {S::kTooLong, "32768"}}},
      {longest + "\r\r\n", {{S::kTooLong, "32768"}}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    const std::vector<Read> reads = readAll(in);
    ASSERT_EQ(reads.size(), c.lines.size() + 1) << c.input.substr(0, 20);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(reads[i].status, c.lines[i].first) << i;
      if (reads[i].status == S::kLine) {
        EXPECT_EQ(reads[i].line, c.lines[i].second) << i;
        EXPECT_EQ(reads[i].length, c.lines[i].second.size()) << i;
      } else {
        EXPECT_EQ(reads[i].line, "") << i;
        EXPECT_EQ(std::to_string(reads[i].length), c.lines[i].second) << i;
      }
    }
    EXPECT_TRUE(in.fail());  // the end, as getline reports it
  }
}

// However long a line, the reader keeps no more than the limit and a CR.
TEST(InputLines, AHugeLineIsCountedButNotKept) {
  const size_t huge = size_t{300} << 20;
  MadeInput made(huge, '\0', "\nnext\n");
  std::istream in(&made);
  std::string line;
  size_t length = 0;
  EXPECT_EQ(readInputLine(in, line, length), LineStatus::kTooLong);
  EXPECT_EQ(length, huge);
  EXPECT_LE(line.capacity(), 2 * (kMaxInputLine + 1));
  EXPECT_EQ(readInputLine(in, line, length), LineStatus::kLine);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(readInputLine(in, line, length), LineStatus::kEnded);
}

TEST(InputLines, TheSessionDropsALineTooLongWithAMessageAndGoesOn) {
  std::istringstream in("r cx\n\n" + std::string(100000, 'a') + "\nu0 l1\nq\n");
  std::ostringstream out;
  Session session(in, out, false);
  session.run();
  EXPECT_EQ(out.str(),
            "-r cx\r\nCX 0000\r\n:\r\n"
            "-Line too long (100000 characters, the limit is 32767): dropped\r\n"
            "-u0 l1\r\n0B3C:0000 0000          ADD     [BX+SI],AL\r\n-q\r\n");
  // The longest line hexweld sends, its comment included, is assembled.
  const std::string comment = ";" + std::string(kMaxInputLine - 5, 'c');
  std::istringstream held("a0\nnop" + comment + "\n\nu0 l1\nq\n");
  std::ostringstream listed;
  Session heldSession(held, listed, false);
  heldSession.run();
  EXPECT_NE(listed.str().find("0B3C:0000 90            NOP\r\n"), std::string::npos);
  EXPECT_EQ(listed.str().find("Line too long"), std::string::npos);
}

}  // namespace
}  // namespace dbg
