// The command line that the README and both man pages give for seeing every
// source line's offset: it is the same in all three, and run on a routine
// with the project's debug it shows each line after its offset.
#include <gtest/gtest.h>

#include <string>

#include "blackbox.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = SOURCE_DIR;

// The first line of `text` that holds `mark`, without the blanks before it.
std::string lineWith(const std::string& text, const std::string& mark) {
  const std::size_t at = text.find(mark);
  if (at == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', at) + 1;
  std::string line = text.substr(start, text.find('\n', at) - start);
  return line.substr(line.find_first_not_of(' '));
}

// A man page line as the reader sees it: roff's \- and \e, the bold macro's
// quotes gone.
std::string unroff(std::string line) {
  if (line.starts_with(".B \"")) line = line.substr(4, line.size() - 5);
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == 'e')) {
      out += line[i + 1] == '-' ? '-' : '\\';
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

TEST(Docs, TheOffsetCommandLineIsTheSameEverywhereAndShowsEachLinesOffset) {
  const std::string mark = "echo a0;";
  const std::string command = lineWith(*blackbox::readFile(kSource / "README.md"), mark);
  ASSERT_FALSE(command.empty()) << "README gives no such command line";
  for (const char* page : {"doc/hexweld.1", "doc/debug.1"})
    EXPECT_EQ(unroff(lineWith(*blackbox::readFile(kSource / page), mark)), command) << page;

  blackbox::TempDir dir;
  fs::copy_file(kSource / "examples" / "sum.asm", dir / "prog.asm");
  blackbox::RunOptions opt;
  opt.cwd = dir.path();
  opt.env["PATH"] = fs::path(DEBUG_BIN).parent_path().string() + ":/usr/bin:/bin";
  const blackbox::RunResult r = blackbox::run("/bin/sh", {"-c", command}, opt);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* shown : {"0B3C:0000 PUSH BP\r\n", "0B3C:000C ADD AX,CX\r\n",
                            "0B3C:000E LOOP C\r\n", "0B3C:0016 RETF 4\r\n"})
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << " in:\n" << r.out;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;  // comments and blank lines left out
}

// The README's way of running a routine as CALL ABSOLUTE calls it: the
// block, run as it stands from the project's folder, stops at the far return
// with the arguments taken off and sum.asm's total stored; the man page gives
// the same commands.
TEST(Docs, TheCallAbsoluteRecipeRunsSumToItsReturn) {
  const std::string readme = *blackbox::readFile(kSource / "README.md");
  const std::size_t from = readme.find("{ echo a 0; cat examples/sum.asm");
  ASSERT_NE(from, std::string::npos) << "README gives no such recipe";
  const std::size_t to = readme.find("| debug", from);
  ASSERT_NE(to, std::string::npos);
  const std::string block = readme.substr(from, to + 7 - from);
  std::string commands;  // the echo commands, for the man page
  for (std::size_t at = block.find("echo "); at != std::string::npos;
       at = block.find("echo ", at + 1)) {
    commands += block.substr(at, block.find_first_of(";#\n", at) - at);
    while (!commands.empty() && commands.back() == ' ') commands.pop_back();
    commands += '|';
  }
  const std::string man = *blackbox::readFile(kSource / "doc/debug.1");
  std::string manCommands;
  const std::size_t section = man.find("RUNNING A ROUTINE");
  ASSERT_NE(section, std::string::npos);
  const std::size_t sectionEnd = man.find(".fi", section);
  for (std::size_t at = man.find("echo ", section); at < sectionEnd;
       at = man.find("echo ", at + 1)) {
    manCommands += man.substr(at, man.find_first_of(";\"\n", at) - at) + '|';
  }
  EXPECT_EQ(manCommands, commands);

  blackbox::RunOptions opt;
  opt.cwd = kSource;
  opt.env["PATH"] = fs::path(DEBUG_BIN).parent_path().string() + ":/usr/bin:/bin";
  const blackbox::RunResult r = blackbox::run("/bin/sh", {"-c", block}, opt);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("SP=FFF0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CS=0B3C  IP=FF00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0B3C:0200  64 00 BA 13"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
}

}  // namespace
