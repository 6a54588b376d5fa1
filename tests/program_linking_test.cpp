// How the programs are linked: with the C++ run-time linked in and libedit
// opened only at a terminal, each program needs nothing but the C library, and
// debug at a terminal without a usable libedit still reads plain lines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "blackbox.h"
#include "terminal.h"

namespace {

using blackbox::TempDir;
using blackbox::Terminal;

// The shared libraries a program names in its dynamic section, the loader
// left out (readelf from binutils, which the differential tests need too).
std::set<std::string> neededLibraries(const std::string& program) {
  const blackbox::RunResult r = blackbox::run("/usr/bin/readelf", {"-d", program}, {});
  EXPECT_EQ(r.status, 0) << r.out;
  std::set<std::string> needed;
  const std::string mark = "Shared library: [";
  for (std::size_t at = r.out.find(mark); at != std::string::npos; at = r.out.find(mark, at)) {
    at += mark.size();
    const std::string name = r.out.substr(at, r.out.find(']', at) - at);
    if (name.rfind("ld-", 0) != 0) needed.insert(name);  // the loader itself
  }
  return needed;
}

TEST(ProgramLinking, EachProgramNeedsOnlyTheCLibrary) {
  if (!PROGRAMS_NEED_ONLY_LIBC) GTEST_SKIP() << "built with the shared run-time or libedit linked";
  for (const std::string program : {HEXWELD_BIN, DEBUG_BIN}) {
    EXPECT_EQ(neededLibraries(program), std::set<std::string>{"libc.so.6"}) << program;
  }
}

TEST(ProgramLinking, DebugAtATerminalWithoutLibeditReadsPlainLines) {
  if (!DEBUG_LOADS_LIBEDIT) GTEST_SKIP() << "libedit is linked into debug";
  TempDir dir;
  Terminal t(DEBUG_BIN, dir.path(), {}, {{"LD_LIBRARY_PATH", std::string(NO_LIBEDIT_DIR)}});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_NE(t.readUntil("-").find('-'), std::string::npos);
  // No line editor: the terminal echoes what is typed, as it does for any
  // program that reads plain lines (libedit turns the echo off).
  EXPECT_TRUE(t.waitForEcho());
  // The terminal's own line discipline edits: a backspace takes back the "x".
  t.type("a0\r");
  ASSERT_NE(t.readUntil("0B3C:0000 ").find("0B3C:0000 "), std::string::npos) << t.readUntil("");
  t.type("nopx\x7f\r\r");
  ASSERT_NE(t.readUntil("0B3C:0001 ").find("0B3C:0001 "), std::string::npos) << t.readUntil("");
  t.type("u0 l1\r");
  const std::string& out = t.readUntil("NOP");
  EXPECT_NE(out.find("0B3C:0000 90            NOP"), std::string::npos) << out;
  t.type("q\r");
  EXPECT_EQ(t.wait(), 0) << t.readToEnd();
}

}  // namespace
