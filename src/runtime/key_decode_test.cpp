#include "runtime/key_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace hexweld {
namespace {

std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(KeyDecode, TerminalSequencesBecomeNulAndAScanCode) {
  struct Case {
    std::string bytes;
    std::string key;
    std::size_t used;
  };
  const Case cases[] = {
      {"y", "y", 1},
      {"Yn", "Y", 1},
      {"\x03", "\x03", 1},  // Ctrl-C is an ordinary character
      {"\r", "\r", 1},
      {"\x1b[A", ext(72), 3},
      {"\x1b[B", ext(80), 3},
      {"\x1b[C", ext(77), 3},
      {"\x1b[D", ext(75), 3},
      {"\x1bOA", ext(72), 3},
      {"\x1b[H", ext(71), 3},
      {"\x1b[F", ext(79), 3},
      {"\x1bOP", ext(59), 3},
      {"\x1bOS", ext(62), 3},
      {"\x1b[2~", ext(82), 4},
      {"\x1b[3~", ext(83), 4},
      {"\x1b[5~", ext(73), 4},
      {"\x1b[6~", ext(81), 4},
      {"\x1b[15~", ext(63), 5},
      {"\x1b[17~", ext(64), 5},
      {"\x1b[21~", ext(68), 5},
      {"\x1b[23~", ext(133), 5},
      {"\x1b[24~", ext(134), 5},
      {"\x1b[[A", ext(59), 4},
      {"\x1b[[E", ext(63), 4},
      {"\x1b[1;5A", ext(72), 6},  // modifiers are dropped
      {"\x1b[Ay", ext(72), 3},    // the next key stays
      {"\x1b[99~", "", 5},        // no DOS key: swallowed
      {"\x1b[Z", "", 3},
      {"\x1bx", "\x1b", 1},  // Alt-x: Escape, then x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1));
    DecodedKey k = decodeKey(c.bytes, false);
    EXPECT_FALSE(k.incomplete);
    EXPECT_EQ(k.key, c.key);
    EXPECT_EQ(k.used, c.used);
  }
}

TEST(KeyDecode, AnUnfinishedSequenceWaitsThenIsTheEscapeKey) {
  for (std::string bytes : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1bO", "\x1b[["}) {
    SCOPED_TRACE(bytes.substr(1));
    EXPECT_TRUE(decodeKey(bytes, false).incomplete);
    DecodedKey k = decodeKey(bytes, true);
    EXPECT_FALSE(k.incomplete);
    EXPECT_EQ(k.key, "\x1b");
    EXPECT_EQ(k.used, 1u);
  }
}

}  // namespace
}  // namespace hexweld
