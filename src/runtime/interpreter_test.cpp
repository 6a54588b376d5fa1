#include "runtime/interpreter.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/process.h"

namespace hexweld {
namespace {

using testing::codeOf;
namespace fs = std::filesystem;

TEST(ParseCommand, SplitsProgramArgumentsAndRedirections) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
    std::optional<std::string> in, out;
  };
  const Case cases[] = {
      {"debug < $!temp!$.a2h   > !$temp$!.a2h", {"debug"}, "$!temp!$.a2h", "!$temp$!.a2h"},
      {"debug<in>out", {"debug"}, "in", "out"},
      {"debug >out <in", {"debug"}, "in", "out"},
      {"prog a  b\tc", {"prog", "a", "b", "c"}, std::nullopt, std::nullopt},
      {"  prog $HOME !! `x`", {"prog", "$HOME", "!!", "`x`"}, std::nullopt, std::nullopt},
      {"p > a > b", {"p"}, std::nullopt, "b"},
      {"> only", {}, std::nullopt, "only"},
      {"", {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto cmd = parseCommand(c.line);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->words, c.words);
    EXPECT_EQ(cmd->input, c.in);
    EXPECT_EQ(cmd->output, c.out);
  }
  EXPECT_FALSE(parseCommand("debug <"));
  EXPECT_FALSE(parseCommand("debug > "));
  EXPECT_FALSE(parseCommand("debug < > x"));
}

// Runs with PATH set to a folder of test programs and no COMSPEC.
class RunCommand : public testing::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    fs::create_directory("bin");
    savePath_ = getenv("PATH") ? std::optional<std::string>(getenv("PATH")) : std::nullopt;
    saveComspec_ = getenv("COMSPEC") ? std::optional<std::string>(getenv("COMSPEC")) : std::nullopt;
    setenv("PATH", ((dir_ / "bin").string() + ":" + savePath_.value_or("/usr/bin:/bin")).c_str(),
           1);
    unsetenv("COMSPEC");
  }
  void TearDown() override {
    if (savePath_) setenv("PATH", savePath_->c_str(), 1);
    if (saveComspec_) {
      setenv("COMSPEC", saveComspec_->c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
    InTempFolder::TearDown();
  }
  // A test program; the script's interpreter is named by its first line, as
  // for any program found on PATH.
  void program(const std::string& name, const std::string& body) {
    fs::path p = dir_ / "bin" / name;
    put(p, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms::owner_all);
  }
  std::optional<std::string> savePath_, saveComspec_;
};

TEST_F(RunCommand, RunsTheProgramWithBothRedirectionsAndNoExpansion) {
  program("copy$!", "echo \"args:$#\"; cat\n");
  put("$!temp!$.a2h", "script\r\n");
  put("!$temp$!.a2h", "old listing that is longer");
  runCommand("COPY$! < $!temp!$.a2h   > !$temp$!.a2h");
  EXPECT_EQ(get("!$temp$!.a2h"), "args:0\nscript\r\n");
}

TEST_F(RunCommand, CreatesTheOutputInLowerCaseAndFindsTheInputWithoutCase) {
  program("copy", "cat\n");
  put("in.txt", "data");
  runCommand("copy < IN.TXT > OUT.TXT");
  EXPECT_EQ(get("out.txt"), "data");
}

TEST_F(RunCommand, AMissingProgramLeavesAComplaintInTheOutput) {
  put("in.txt", "data");
  put("out.txt", "old");
  runCommand("nosuchprogram < in.txt > out.txt");
  EXPECT_EQ(get("out.txt"), std::string(kBadCommand) + "\r\n");
  runCommand("bin\\nosuchprogram > out2.txt");
  EXPECT_EQ(get("out2.txt"), std::string(kBadCommand) + "\r\n");
}

TEST_F(RunCommand, RedirectionFailuresRaiseTheirCodes) {
  program("copy", "cat\n");
  EXPECT_EQ(codeOf([] { runCommand("copy < missing.txt > out.txt"); }), kFileNotFound);
  put("victim.txt", "keep");
  fs::create_symlink("victim.txt", "!$temp$!.a2h");
  put("in.txt", "data");
  EXPECT_EQ(codeOf([] { runCommand("copy < in.txt > !$temp$!.a2h"); }), kPathFileAccessError);
  EXPECT_EQ(get("victim.txt"), "keep");
  EXPECT_EQ(codeOf([] { runCommand("copy < in.txt > nodir\\out.txt"); }), kPathNotFound);
}

TEST_F(RunCommand, TheLineMayHoldAtMost124Characters) {
  program("touchit", "echo ran >> ran.txt\n");
  std::string base = "touchit ";
  runCommand(base + std::string(124 - base.size(), 'a'));
  EXPECT_EQ(get("ran.txt"), "ran\n");
  EXPECT_EQ(codeOf([&] { runCommand(base + std::string(125 - base.size(), 'a')); }),
            kIllegalFunctionCall);
  EXPECT_EQ(get("ran.txt"), "ran\n");
}

TEST_F(RunCommand, ComspecGetsSlashCAndTheLineAsTwoArguments) {
  program("interp", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n");
  setenv("COMSPEC", (dir_ / "bin" / "interp").c_str(), 1);
  runCommand("debug < $!temp!$.a2h   > !$temp$!.a2h");
  EXPECT_EQ(get("args.txt"), "[/C][debug < $!temp!$.a2h   > !$temp$!.a2h]");
  EXPECT_FALSE(fs::exists("!$temp$!.a2h"));  // redirection is the interpreter's job
}

TEST_F(RunCommand, OnlyAnUpperCaseComspecNamesTheInterpreter) {
  program("interp", "echo used > args.txt\n");
  program("copy", "cat\n");
  put("in.txt", "data");
  setenv("comspec", (dir_ / "bin" / "interp").c_str(), 1);
  runCommand("copy < in.txt > out.txt");
  unsetenv("comspec");
  EXPECT_FALSE(fs::exists("args.txt"));
  EXPECT_EQ(get("out.txt"), "data");
}

TEST_F(RunCommand, AnInterpreterThatCannotStartRaises5) {
  setenv("COMSPEC", (dir_ / "no-such-interpreter").c_str(), 1);
  EXPECT_EQ(codeOf([] { runCommand("debug"); }), kIllegalFunctionCall);
  put("not-a-program", "data");
  fs::permissions("not-a-program", fs::perms::owner_all);
  setenv("COMSPEC", (dir_ / "not-a-program").c_str(), 1);
  EXPECT_EQ(codeOf([] { runCommand("debug"); }), kIllegalFunctionCall);
}

TEST_F(RunCommand, TheChildGetsDefaultCtrlCHandling) {
  // The mask of ignored signals of the program, from the kernel's view.
  program("sigs", "grep SigIgn /proc/$$/status > sigs.txt\n");
  auto previous = std::signal(SIGINT, SIG_IGN);
  runCommand("sigs");
  std::signal(SIGINT, previous);
  std::string line = get("sigs.txt");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGINT - 1)), 0u) << line;
}

}  // namespace
}  // namespace hexweld
