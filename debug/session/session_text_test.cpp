// Quoted text in the session's commands under a UTF-8 locale: what a, e, f
// and s store, and the line that names a character CP437 lacks.
#include <gtest/gtest.h>

#include <string>

#include "session/test_session.h"

namespace dbg {
namespace {

using sessiontest::crlf;
using sessiontest::runScript;

constexpr TextCoding kUtf8 = TextCoding::kUtf8;

const std::string kEuroMessage =
    "\"\xE2\x82\xAC\" (U+20AC) has no CP437 code; a file saved in CP437 converts with LC_ALL=C";

TEST(SessionTextTest, AssemblyStoresCp437AndNamesACharacterItLacks) {
  // From a pipe (held block) and at a terminal (line by line) alike.
  const std::string script =
      "a0\ndb 'Caf\xC3\xA9'\ndb 'x\xE2\x82\xAC'\nmov al,'\xE2\x95\x94'\n\nd0 l6\nq\n";
  EXPECT_EQ(runScript(script, false, kUtf8),
            crlf({"-a0", "0B3C:0000 db 'Caf\xC3\xA9'", "0B3C:0004 db 'x\xE2\x82\xAC'",
                  "               ^ Error", kEuroMessage, "0B3C:0004 mov al,'\xE2\x95\x94'",
                  "0B3C:0006 ", "-d0 l6",
                  "0B3C:0000  43 61 66 82 B0 C9                                 Caf...", "-q"}));
  // At a terminal the typed lines are not echoed.
  EXPECT_EQ(runScript(script, true, kUtf8),
            "-0B3C:0000 0B3C:0004                ^ Error\r\n" + kEuroMessage +
                "\r\n0B3C:0004 0B3C:0006 -0B3C:0000  43 61 66 82 B0 C9                 "
                "                Caf...\r\n-");
}

// At a terminal each UTF-8 character shows in one column: the caret counts
// characters there; in redirected output it counts bytes, as before.
TEST(SessionTextTest, AtATerminalTheCaretCountsCharacters) {
  const std::string script = "a0\ndb '\xC3\xA9\xE2\x82\xAC'\n\ne 0 '\xC3\xA9\xE2\x95\x94' zz\nq\n";
  EXPECT_EQ(runScript(script, true, kUtf8), "-0B3C:0000                ^ Error\r\n" + kEuroMessage +
                                                "\r\n0B3C:0000 -          ^ Error\r\n-");
  EXPECT_EQ(
      runScript(script, false, kUtf8),
      crlf({"-a0", "0B3C:0000 db '\xC3\xA9\xE2\x82\xAC'", "                ^ Error", kEuroMessage,
            "0B3C:0000 ", "-e 0 '\xC3\xA9\xE2\x95\x94' zz", "             ^ Error", "-q"}));
}

TEST(SessionTextTest, ListsOfEFAndSTakeUtf8AsCp437) {
  EXPECT_EQ(runScript("e 100 '\xC3\xA9' 41 \"\xE2\x95\x90\"\nd100 l3\n"
                      "f 200 l4 '\xE2\x96\x91'\nd200 l4\n"
                      "s 100 l3 '\xE2\x95\x90'\nq\n",
                      false, kUtf8),
            crlf({"-e 100 '\xC3\xA9' 41 \"\xE2\x95\x90\"", "-d100 l3",
                  "0B3C:0100  82 41 CD                                          .A.",
                  "-f 200 l4 '\xE2\x96\x91'", "-d200 l4",
                  "0B3C:0200  B0 B0 B0 B0                                       ....",
                  "-s 100 l3 '\xE2\x95\x90'", "0B3C:0102", "-q"}));
}

TEST(SessionTextTest, ListsRefuseACharacterCp437LacksAndChangeNothing) {
  EXPECT_EQ(runScript("e 100 41 '\xE2\x82\xAC'\ne 100 'a\xE2\x82\xAC'\nd100 l2\n"
                      "f 100 l2 '\xE2\x82\xAC'\ns 0 l2 '\xE2\x82\xAC'\nq\n",
                      false, kUtf8),
            crlf({"-e 100 41 '\xE2\x82\xAC'", "           ^ Error", kEuroMessage,
                  "-e 100 'a\xE2\x82\xAC'", "         ^ Error", kEuroMessage, "-d100 l2",
                  "0B3C:0100  00 00                                             ..",
                  "-f 100 l2 '\xE2\x82\xAC'", "           ^ Error", kEuroMessage,
                  "-s 0 l2 '\xE2\x82\xAC'", "         ^ Error", kEuroMessage, "-q"}));
}

TEST(SessionTextTest, WithoutUtf8QuotedBytesStandAsTheyAre) {
  EXPECT_EQ(runScript("a0\ndb 'a\xE2\x82\xAC'\n\ne 10 '\xC3\xA9'\nd0 l4\nd10 l2\nq\n"),
            crlf({"-a0", "0B3C:0000 db 'a\xE2\x82\xAC'", "0B3C:0004 ", "-e 10 '\xC3\xA9'", "-d0 l4",
                  "0B3C:0000  61 E2 82 AC                                       a...", "-d10 l2",
                  "0B3C:0010  C3 A9                                             ..", "-q"}));
}

}  // namespace
}  // namespace dbg
