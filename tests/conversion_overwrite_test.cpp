// The overwrite question before a destination with contents is replaced,
// answered from redirected standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "blackbox.h"
#include "fake_debug/conversion_run.h"

namespace {

using conversion::cleanUpMessages;
using conversion::consoleThrough;
using conversion::loaderFor;
using conversion::successfulRun;
using conversion::Workspace;

const std::string kOld = "10 PRINT \"old\"\r\n";
const std::string kQuestion = "File OUT.BAS exists! Overwrite (Y/N)? ";

TEST(OverwriteQuestion, OnlyYAndNAnswerInEitherCase) {
  struct Case {
    std::string keys;
    bool yes;
  };
  const Case cases[] = {
      {"Y", true},   {"y", true},         {"N", false},
      {"n", false},  {"x\r\n 1?y", true}, {std::string("\0H\x1b\x03q", 5) + "N", false},
      {"nY", false}, {"yN", true},
  };
  for (const Case& c : cases) {
    Workspace ws;
    ws.put("prog.asm", "retf\r\n");
    ws.put("out.bas", kOld);
    const blackbox::RunResult r = ws.run({"prog", "out"}, c.keys);
    if (c.yes) {
      EXPECT_EQ(r.out, successfulRun(kQuestion + "Y\r\n")) << c.keys;
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(ws.get("out.bas"), loaderFor("CB0000")) << c.keys;
    } else {
      EXPECT_EQ(r.out, consoleThrough(4) + kQuestion + "N\r\n" +
                           "Couldn't write destination file!\r\n" + cleanUpMessages())
          << c.keys;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(ws.get("out.bas"), kOld) << c.keys;
    }
    EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"})) << c.keys;
  }
}

TEST(OverwriteQuestion, InputUsedUpBeforeAnAnswerEndsTheRunAtOnce) {
  Workspace ws;
  ws.put("prog.asm", "retf\r\n");
  ws.put("out.bas", kOld);
  const blackbox::RunResult r = ws.run({"prog", "out"}, "abc\r\n");
  EXPECT_EQ(r.out, consoleThrough(4) + kQuestion);
  EXPECT_EQ(ws.get("out.bas"), kOld);
}

TEST(OverwriteQuestion, EmptyDestinationIsReplacedWithoutAsking) {
  Workspace ws;
  ws.put("prog.asm", "retf\r\n");
  ws.put("out.bas", "");
  const blackbox::RunResult r = ws.run();  // no keys to answer with
  EXPECT_EQ(r.out, successfulRun());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ws.get("out.bas"), loaderFor("CB0000"));
}

TEST(OverwriteQuestion, ReplacedDestinationKeepsItsPermissions) {
  Workspace ws;
  ws.put("prog.asm", "retf\r\n");
  ws.put("out.bas", kOld);
  ASSERT_EQ(chmod((ws.work() / "out.bas").c_str(), 0604), 0);
  const blackbox::RunResult r = ws.run({"prog", "out"}, "y");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ws.get("out.bas"), loaderFor("CB0000"));
  struct stat st {};
  ASSERT_EQ(stat((ws.work() / "out.bas").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(OverwriteQuestion, DestinationNamingTheSourceReplacesIt) {
  Workspace ws;
  ws.put("prog.asm", "retf\r\n");
  const blackbox::RunResult r = ws.run({"prog", "prog.asm"}, "Y");
  EXPECT_EQ(r.out, successfulRun("File PROG.ASM exists! Overwrite (Y/N)? Y\r\n"));
  EXPECT_EQ(ws.get("prog.asm"), loaderFor("CB0000"));
  EXPECT_EQ(ws.files(), (std::vector<std::string>{"prog.asm"}));
}

}  // namespace
