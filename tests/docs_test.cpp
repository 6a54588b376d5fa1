// What the README and the man pages say alike: the command line for seeing
// every source line's offset (run on a routine with the project's debug it
// shows each line after its offset), the recipe for running a routine as
// CALL ABSOLUTE calls it, the error numbers and the exit status, the packages
// the installer installs, and the version.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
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

// The man page's text from the line after `from` up to the next macro line
// (one starting "."), joined with blanks.
std::string manParagraph(const std::string& man, std::size_t from) {
  std::istringstream in(man.substr(man.find('\n', from) + 1));
  std::string line, text;
  while (std::getline(in, line) && !line.starts_with(".")) text += (text.empty() ? "" : " ") + line;
  return unroff(text);
}

std::string withoutBackticks(std::string s) {
  std::erase(s, '`');
  return s;
}

// The README's table rows "| first | ... | last |": the first cell and the last.
std::map<std::string, std::string> tableRows(const std::string& readme,
                                             const std::string& heading) {
  std::map<std::string, std::string> rows;
  std::istringstream in(readme.substr(readme.find(heading)));
  std::string line;
  std::getline(in, line);
  const std::regex row(R"(^\| ([^|]+?) \|(?:.*\|)? ([^|]+) \|$)");
  while (std::getline(in, line) && !line.starts_with("## ")) {
    std::smatch m;
    if (std::regex_match(line, m, row) && m[1] != "code" && m[1] != "#" && m[1] != "---")
      rows[m[1]] = withoutBackticks(m[2]);
  }
  return rows;
}

TEST(Docs, TheManPageExplainsEveryErrorNumberAsTheReadmeDoes) {
  const std::map<std::string, std::string> readme =
      tableRows(*blackbox::readFile(kSource / "README.md"), "## Error numbers");
  ASSERT_GE(readme.size(), 10u);
  const std::string man = *blackbox::readFile(kSource / "doc/hexweld.1");
  const std::size_t errors = man.find(".SH ERRORS");
  ASSERT_NE(errors, std::string::npos);
  std::map<std::string, std::string> manEntries;
  for (std::size_t at = man.find(".TP\n.B ", errors);
       at != std::string::npos && at < man.find(".SH ", errors + 1);
       at = man.find(".TP\n.B ", at + 1)) {
    const std::size_t number = at + 7;
    manEntries[man.substr(number, man.find('\n', number) - number)] = manParagraph(man, number);
  }
  EXPECT_EQ(manEntries, readme);
}

TEST(Docs, TheManPageGivesTheExitStatusAsTheReadmeDoes) {
  const std::map<std::string, std::string> codes =
      tableRows(*blackbox::readFile(kSource / "README.md"), "## Exit codes");
  ASSERT_EQ(codes.size(), 3u);
  const std::string man = *blackbox::readFile(kSource / "doc/hexweld.1");
  const std::size_t section = man.find(".SH EXIT STATUS");
  ASSERT_NE(section, std::string::npos);
  EXPECT_EQ(manParagraph(man, section), "0 when " + codes.at("0") + "; 1 for " + codes.at("1") +
                                            "; 128 + n when " + codes.at("128 + n") + ".");
}

// The words of a bash array `name=(...)` in tools/deps.sh.
std::vector<std::string> depsPackages(const std::string& deps, const std::string& name) {
  const std::size_t at = deps.find("\n" + name + "=(");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 3;
  std::istringstream words(deps.substr(from, deps.find(')', from) - from));
  std::vector<std::string> packages;
  for (std::string w; words >> w;) packages.push_back(w);
  return packages;
}

TEST(Docs, TheReadmeNamesEveryPackageTheInstallerInstalls) {
  const std::string readme = *blackbox::readFile(kSource / "README.md");
  const std::string deps = *blackbox::readFile(kSource / "tools/deps.sh");
  for (const char* list : {"build", "test", "windows"}) {
    const std::vector<std::string> packages = depsPackages(deps, list);
    EXPECT_FALSE(packages.empty()) << "no " << list << " list in tools/deps.sh";
    for (const std::string& p : packages)
      EXPECT_NE(readme.find("`" + p + "`"), std::string::npos) << list << " package " << p;
  }
}

// The version is one string: the version options', the man pages' and the
// banner's.
TEST(Docs, EveryTextOfOursGivesTheSameVersion) {
  const std::string version = HEXWELD_VERSION_TEXT;
  for (const char* page : {"doc/hexweld.1", "doc/debug.1"}) {
    const std::string man = *blackbox::readFile(kSource / page);
    EXPECT_NE(man.substr(0, man.find('\n')).find("\"hexweld " + version + "\""), std::string::npos)
        << page;
  }
  blackbox::TempDir dir;
  blackbox::RunOptions opt;
  opt.cwd = dir.path();
  EXPECT_EQ(blackbox::run(HEXWELD_BIN, {"--version"}, opt).out, "hexweld " + version + "\r\n");
  // debug's --version gives the same string, names no file and is in its
  // help and man page.
  const blackbox::RunResult debugVersion = blackbox::run(DEBUG_BIN, {"--version"}, opt);
  EXPECT_EQ(debugVersion.out, "debug " + version + "\n");
  EXPECT_EQ(debugVersion.status, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_NE(blackbox::run(DEBUG_BIN, {"--help"}, opt).out.find("       debug --version\n"),
            std::string::npos);
  const std::string debugMan = *blackbox::readFile(kSource / "doc/debug.1");
  EXPECT_NE(
      debugMan.find(".B debug \\-\\-version\nthe version\n.RB ( \"debug " + version + "\" )."),
      std::string::npos);
  EXPECT_NE(blackbox::run(HEXWELD_BIN, {}, opt).out.find(" ver " + version + " "),
            std::string::npos);
}

// Where the README and the hexweld man page say which lines a source holds,
// they name the level lines .8086, .186 and .286.
TEST(Docs, TheSourceFormatNamesTheLevelLines) {
  const std::string readme = *blackbox::readFile(kSource / "README.md");
  const std::size_t from = readme.find("Empty lines and lines that begin with `;`");
  ASSERT_NE(from, std::string::npos);
  const std::string paragraph = readme.substr(from, readme.find("\n\n", from) - from);
  const std::string man = *blackbox::readFile(kSource / "doc/hexweld.1");
  const std::size_t start = man.find(".SH DESCRIPTION");
  ASSERT_NE(start, std::string::npos);
  const std::string description = man.substr(start, man.find(".SH ", start + 1) - start);
  for (const char* level : {".8086", ".186", ".286"}) {
    EXPECT_NE(paragraph.find('`' + std::string(level) + '`'), std::string::npos) << level;
    EXPECT_NE(description.find(".B " + std::string(level) + "\n"), std::string::npos) << level;
  }
}

}  // namespace
