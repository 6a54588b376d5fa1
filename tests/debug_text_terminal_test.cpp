// A program's console text under debug: at a terminal under a UTF-8 locale
// the CP437 it writes shows as UTF-8 (the control characters each call acts
// on acted on) and a typed UTF-8 key arrives as its CP437 byte; at a C-locale
// terminal and in redirected output the bytes pass as they are.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "blackbox.h"
#include "terminal.h"

namespace {

using blackbox::TempDir;
using blackbox::Terminal;

// Writes prog.com: INT 21/09 prints "Caf" 82 " " C9 CD BB 01 09 "|" CR LF,
// INT 10/0E writes a tab, INT 21/08 reads a key, which INT 21/02 writes
// back between brackets. Assembled by debug from an ASCII-only script.
void writeProgram(const TempDir& dir) {
  const std::string script =
      "a 100\nmov ah,9\nmov dx,msg\nint 21\nmov ax,0e09\nint 10\nmov ah,8\nint 21\n"
      "mov bl,al\nmov dl,'['\nmov ah,2\nint 21\nmov dl,bl\nint 21\nmov dl,']'\nint 21\n"
      "int 20\nmsg: db \"Caf\",82,\" \",c9,cd,bb,1,9,\"|\",d,a,\"$\"\n\n"
      "r cx\n40\nn prog.com\nw\nq\n";
  blackbox::RunOptions opt;
  opt.cwd = dir.path();
  opt.stdinBytes = script;
  opt.env["LC_ALL"] = std::string("C");
  const blackbox::RunResult r = blackbox::run(DEBUG_BIN, {}, opt);
  ASSERT_NE(r.out.find("Writing 0040 bytes"), std::string::npos) << r.out;
}

// Runs prog.com with `g` at a terminal under `locale`, types `key` and Enter,
// and returns what the terminal showed from the g on.
std::string runAtTerminal(const TempDir& dir, const std::string& locale, const std::string& key) {
  Terminal t(DEBUG_BIN, dir.path(), {"prog.com"},
             {{"LC_ALL", locale}, {"LANG", std::nullopt}, {"LC_CTYPE", std::nullopt}});
  if (!t.started()) return "no pseudo-terminal";
  t.readUntil("-");
  EXPECT_TRUE(t.waitForNoEcho());
  t.type("g\r");
  t.readUntil("|");
  // The program takes its key as it is typed.
  EXPECT_TRUE(t.waitForKeysAsTyped());
  t.type(key + "\r");
  const std::string out = t.readUntil("Program terminated normally");
  t.type("q\r");
  t.wait();
  return out.substr(out.find("g\r\n"));
}

TEST(DebugTextOnTerminal, AUtf8TerminalShowsCp437AsUtf8AndTakesUtf8Keys) {
  TempDir dir;
  writeProgram(dir);
  const std::string out = runAtTerminal(dir, "C.UTF-8", "\xC3\xA9");  // é typed
  if (out == "no pseudo-terminal") GTEST_SKIP() << out;
  // The terminal turns the program's LF into CR LF; 09 is a tab for INT 21/09
  // and its glyph for INT 10/0E; the key came as 82 and goes back as é.
  EXPECT_NE(out.find("Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x98\xBA\t|\r\r\n"
                     "\xE2\x97\x8B"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[\xC3\xA9]"), std::string::npos) << out;
}

TEST(DebugTextOnTerminal, ACLocaleTerminalGetsTheBytesAsTheyAre) {
  TempDir dir;
  writeProgram(dir);
  const std::string out = runAtTerminal(dir, "C", "\x82");
  if (out == "no pseudo-terminal") GTEST_SKIP() << out;
  EXPECT_NE(out.find("Caf\x82 \xC9\xCD\xBB\x01\t|\r\r\n\t"), std::string::npos) << out;
  EXPECT_NE(out.find("[\x82]"), std::string::npos) << out;
}

TEST(DebugTextRedirected, OutputAndKeysStayBytesUnderAUtf8Locale) {
  TempDir dir;
  writeProgram(dir);
  std::map<std::string, std::string> out;
  for (const char* locale : {"C.UTF-8", "C"}) {
    blackbox::RunOptions opt;
    opt.cwd = dir.path();
    opt.stdinBytes = "g\n\xC3\xA9q\n";
    opt.env["LC_ALL"] = locale;
    out[locale] = blackbox::run(DEBUG_BIN, {"prog.com"}, opt).out;
  }
  // The key from the pipe is the byte C3; A9 goes on to the command line.
  EXPECT_NE(out["C"].find("-g\r\nCaf\x82 \xC9\xCD\xBB\x01\t|\r\n\t[\xC3]"), std::string::npos)
      << out["C"];
  EXPECT_NE(out["C"].find("-\xA9q\r\n"), std::string::npos) << out["C"];
  EXPECT_EQ(out["C.UTF-8"], out["C"]);
}

}  // namespace
