// Black-box tests of hexweld's driver: the usage screen, the file names, the
// source check, the refusal of temporary names, the error trap, the clean-up
// and the last-resort report, byte for byte, with the files left and the exit
// status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "blackbox.h"

namespace {

using blackbox::crlf;
using blackbox::listDir;
using blackbox::readFile;
using blackbox::RunOptions;
using blackbox::RunResult;
using blackbox::TempDir;
using blackbox::writeFile;
namespace fs = std::filesystem;

const std::string kBanner = "VoRTAK's   HEX-WELD    ver 1.0 (the first and last one...)";

const std::string kUsage = crlf({
    kBanner,
    "",
    "  Usage:",
    "          HEXWELD source[.ASM] destination[.BAS]",
    "",
    "                 source       The source (assembler) file...",
    "                 destination  The destination (BAS) file...",
    "",
    " NOTE: No REAL error checking done in this one, just runs DEBUG, so it",
    "    doesent really support some advanced assembler commands...",
    "",
});

std::string start() { return crlf({kBanner, ""}); }

std::string trap(int code) {
  return crlf({"Whoops! An error... No, it's not JUST an error - a QB error # " +
                   std::to_string(code) + " !",
               "Inform me on how this error occured, and I'll (maybe) try to fix that...",
               " E-mail:", std::string(14, ' ') + HEXWELD_CONTACT_TEXT});
}

std::string cleanUp() { return crlf({"Deleting temporary files...", "Done!", ""}); }

class Driver : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args, const std::string& input = "",
                std::map<std::string, std::optional<std::string>> env = {}) {
    RunOptions opt;
    opt.cwd = dir_.path();
    opt.stdinBytes = input;
    env.emplace("COMSPEC", std::nullopt);
    opt.env = env;
    return blackbox::run(HEXWELD_BIN, args, opt);
  }
  fs::path at(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> files() const { return listDir(dir_.path()); }

  TempDir dir_;
};

TEST_F(Driver, NoWordsShowTheUsageScreenAndTouchNothing) {
  writeFile(at("prog.asm"), "mov ax,1\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {""}, {"   "}, {"", "  "}, {"-h"}, {"--help"}, {"/?"}, {"-H  "}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult r = run(args);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(files(), std::vector<std::string>{"prog.asm"});
  }
}

TEST_F(Driver, AMissingDestinationStopsAfterTheBanner) {
  writeFile(at("prog.asm"), "mov ax,1\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"prog"}, {"prog  "}, {"  prog"}, {"prog\t"}, {"prog.asm"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult r = run(args);
    EXPECT_EQ(r.out, start() + crlf({"Destination missing!"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files(), std::vector<std::string>{"prog.asm"});
  }
}

// A blank or tab inside an argument: a name with a blank, or both names in
// one argument. Refused after the banner, naming the argument as given.
TEST_F(Driver, AnArgumentWithABlankOrTabInsideIsRefusedAndNothingIsMade) {
  writeFile(at("prog.asm"), "mov ax,1\r\nretf\r\n");
  writeFile(at("my.asm"), "mov ax,1\r\nretf\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const Case cases[] = {
      {{"prog out"}, "prog out"},
      {{"my prog", "out"}, "my prog"},
      {{"prog", "my out"}, "my out"},
      {{"prog\tout"}, "prog<09>out"},
      {{" prog  out "}, " prog  out "},
      {{"prog", "out", "x y"}, "x y"},
      {{"prog", "dir name/out"}, "dir name/out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = run(c.args);
    EXPECT_EQ(r.out, start() + crlf({"A DOS name holds no blank or tab: \"" + c.shown + "\""}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"my.asm", "prog.asm"}));
  }
  // Blanks around an argument are still ignored.
  RunResult r = run({" prog ", "  out"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(at("out.bas")));
}

TEST_F(Driver, VersionIsPrintedAloneAndTouchesNothing) {
  writeFile(at("prog.asm"), "mov ax,1\r\n");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"--VERSION"}, {"--version  "}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult r = run(args);
    EXPECT_EQ(r.out, "hexweld " HEXWELD_VERSION_TEXT "\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(files(), std::vector<std::string>{"prog.asm"});
  }
  // Among other words it is a file name.
  RunResult r = run({"--version", "out"});
  EXPECT_EQ(r.out, start() + crlf({"Source does not exist!"}));
}

TEST_F(Driver, HelpWordsAmongOthersAreFileNames) {
  RunResult r = run({"-h", "out"});
  EXPECT_EQ(r.out, start() + crlf({"Source does not exist!"}));
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, AMissingOrEmptySourceIsReportedAndNothingIsMade) {
  RunResult r = run({"prog", "out"});
  EXPECT_EQ(r.out, start() + crlf({"Source does not exist!"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(files().empty());

  writeFile(at("empty.asm"), "");
  writeFile(at("out.bas"), "keep");
  r = run({"EMPTY", "OUT"});
  EXPECT_EQ(r.out, start() + crlf({"Source does not exist!"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.asm", "out.bas"}));
  EXPECT_EQ(readFile(at("out.bas")), "keep");

  // The name is looked up with its default extension, in any letter case.
  writeFile(at("Prog"), "mov ax,1\r\n");
  r = run({"prog", "out"});
  EXPECT_EQ(r.out, start() + crlf({"Source does not exist!"}));
}

TEST_F(Driver, ANameTheSystemRefusesGoesToTheTrapAndTheCleanUp) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"\tprog", "out"}, 64},  // a leading tab is part of the name
      {{"pro+g", "out"}, 64},  {{"nodir\\prog", "out"}, 76},
      {{"sub", "out"}, 75},  // "SUB" has no dot in its last four, so it is SUB.asm
      {{"sub.x", "out"}, 75},
  };
  fs::create_directory(at("sub.asm"));
  fs::create_directory(at("sub.x"));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = run(c.args);
    EXPECT_EQ(r.out, start() + trap(c.code) + cleanUp());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"sub.asm", "sub.x"}));
  }
}

TEST_F(Driver, ASourceStartingWithCtrlZPassesTheCheckButCannotBeRead) {
  writeFile(at("z.asm"), "\x1amov ax,1\r\n");
  // Left from an earlier run: replaced and then deleted.
  writeFile(at("!$temp$!.a2h"), "old listing");
  writeFile(at("hey!.tmp"), "old instructions");
  RunResult r = run({"z", "out"});
  EXPECT_EQ(r.out, start() + crlf({"Creating temporary file for DEBUG..."}) + trap(62) + cleanUp());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), std::vector<std::string>{"z.asm"});
  EXPECT_EQ(readFile(at("z.asm")), "\x1amov ax,1\r\n");
}

TEST_F(Driver, ANameOfATemporaryFileIsRefusedBeforeTheSourceCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string temp;
  };
  const Case cases[] = {
      {{"whoops.tmp", "out"}, "whoops.tmp"},
      {{"prog", "WHOOPS.TMP"}, "whoops.tmp"},
      {{"$!temp!$.a2h", "out"}, "$!temp!$.a2h"},
      {{"prog", "!$TEMP$!.A2H"}, "!$temp$!.a2h"},
      {{"prog", "hey!.tmp"}, "hey!.tmp"},
      {{".\\hey!.tmp", "out"}, "hey!.tmp"},
      {{"prog", "sub\\..\\whoops.tmp"}, "whoops.tmp"},
      {{"link", "out"}, "hey!.tmp"},  // link.asm points at it
      {{"prog", "other.bas"}, "whoops.tmp"},
  };
  writeFile(at("prog.asm"), "mov ax,1\r\n");
  writeFile(at("whoops.tmp"), "mine");
  writeFile(at("hey!.tmp"), "mine too");
  fs::create_directory(at("sub"));
  fs::create_symlink("hey!.tmp", at("link.asm"));
  fs::create_symlink("whoops.tmp", at("other.bas"));
  const auto before = files();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = run(c.args);
    EXPECT_EQ(r.out, start() + crlf({"Cannot use " + c.temp +
                                     ": it is one of HEXWELD's temporary files!"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(readFile(at("whoops.tmp")), "mine");
    EXPECT_EQ(readFile(at("hey!.tmp")), "mine too");
  }
  // A temporary name in another folder is an ordinary name.
  RunResult r = run({"sub\\whoops.tmp", "out"});
  EXPECT_EQ(r.out, start() + crlf({"Source does not exist!"}));
}

TEST_F(Driver, ALinkPlantedUnderATemporaryNameIsNeverWrittenThrough) {
  writeFile(at("prog.asm"), "mov ax,1\r\n");
  writeFile(at("victim"), "precious");
  fs::create_symlink("victim", at("whoops.tmp"));
  RunResult r = run({"prog", "out"});
  const std::string end = trap(75) + cleanUp();
  EXPECT_EQ(r.out.substr(0, start().size()), start());
  ASSERT_GE(r.out.size(), end.size());
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(at("victim")), "precious");
  // The clean-up removed the link itself, not what it points to.
  EXPECT_EQ(files(), (std::vector<std::string>{"prog.asm", "victim"}));
}

TEST_F(Driver, AFailureInsideTheTrapEndsWithTheLastResortReport) {
  writeFile(at("z.asm"), "\x1a");
  writeFile(at("hey!.tmp"), "read-only");
  fs::permissions(at("hey!.tmp"), fs::perms::owner_read);
  RunResult r = run({"z", "out"});
  const std::string expectedStart = start() + crlf({"Creating temporary file for DEBUG..."}) +
                                    trap(62) + crlf({"Deleting temporary files...", ""});
  ASSERT_EQ(r.out.substr(0, expectedStart.size()), expectedStart) << r.out;
  std::string report = r.out.substr(expectedStart.size());
  EXPECT_TRUE(std::regex_match(
      report, std::regex("Path/File access error in line 0 of module HEXWELD  at address "
                         "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << report;
  EXPECT_EQ(r.status, 1);
  // The clean-up got as far as the read-only file, and no further.
  EXPECT_EQ(files(), (std::vector<std::string>{"hey!.tmp", "z.asm"}));

  // The location is the same for the same failure.
  RunResult again = run({"z", "out"});
  EXPECT_EQ(again.out, r.out);
}

TEST_F(Driver, CtrlCDoesNotStopHexweld) {
  // An interpreter that interrupts hexweld, as a user pressing Ctrl-C would,
  // and then exits without making the listing.
  fs::create_directory(at("bin"));
  writeFile(at("bin/interp"), "#!/bin/sh\nkill -INT $PPID\nsleep 0.2\n");
  fs::permissions(at("bin/interp"), fs::perms::owner_all);
  writeFile(at("prog.asm"), "mov ax,1\r\n");
  RunResult r = run({"prog", "out"}, "", {{"COMSPEC", (dir_ / "bin/interp").string()}});
  EXPECT_EQ(r.status, 1);  // ended by the trap, not by the signal
  ASSERT_GE(r.out.size(), cleanUp().size());
  EXPECT_EQ(r.out.substr(r.out.size() - cleanUp().size()), cleanUp()) << r.out;
  EXPECT_EQ(files(), (std::vector<std::string>{"bin", "prog.asm"}));
}

}  // namespace
