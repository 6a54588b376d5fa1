// debug against the real DEBUG of MS-DOS 2, through the tables recorded from it
// (testdata/realdebug_*.txt, made by tools/realdebug_vectors.py): every line
// assembles to DEBUG's bytes, or to the bytes its fourth field names where DEBUG
// assembles something the line does not say; every 8087 encoding lists with
// DEBUG's text, and that text assembles to the bytes DEBUG gives it.
//
// The whole table runs through one session, as a script would.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "session/session.h"
#include "session/test_session.h"
#include "trim.h"

namespace dbg {
namespace {

using testtext::trim;

// The fields of a table line, separated by " | " and trimmed of blanks.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    fields.push_back(trim(line.substr(start, bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// The non-comment lines of a table in testdata, split into fields.
std::vector<std::vector<std::string>> readTable(const std::string& name) {
  std::ifstream in(std::string(DEBUG_TESTDATA_DIR) + "/" + name);
  EXPECT_TRUE(in) << "missing " << name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(fieldsOf(line));
  }
  return rows;
}

// What one "a" block did: "reject", "none", the bytes in hex, or "lost".
struct Assembled {
  std::string at, line, result;
};

// The offset of an "SSSS:OOOO" at the start of `line`, or -1.
int promptOffset(const std::string& line) {
  if (line.size() < 9 || line[4] != ':') return -1;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    if (!ascii::isHexDigit(line[i])) return -1;
  }
  return std::stoi(line.substr(5, 4), nullptr, 16);
}

std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

using sessiontest::runScript;

// Assembles each (address, line) with "a", then dumps what it assembled.
std::vector<Assembled> assembleAll(const std::vector<std::pair<std::string, std::string>>& cases) {
  std::string script;
  for (const auto& [at, line] : cases) {
    size_t span = line.size() < 16 ? 16 : line.size();
    std::ostringstream d;
    d << std::hex << span;
    script += "a" + at + "\r\n" + line + "\r\n\r\nd" + at + " l" + d.str() + "\r\n";
  }
  script += "q\r\n";
  std::vector<std::string> lines = outputLines(runScript(script));
  std::vector<Assembled> results;
  size_t i = 0;
  for (const auto& [at, line] : cases) {
    Assembled r{at, line, "lost"};
    // Find this case's "-a" echo, then read its prompts up to the "-d".
    while (i < lines.size() && lines[i] != "-a" + at) ++i;
    std::vector<int> prompts;
    bool rejected = false;
    for (++i; i < lines.size() && (lines[i].empty() || lines[i][0] != '-'); ++i) {
      if (lines[i].find("^ Error") != std::string::npos) rejected = true;
      int offset = promptOffset(lines[i]);
      if (offset >= 0) prompts.push_back(offset);
    }
    std::string dumped;
    for (++i; i < lines.size() && (lines[i].empty() || lines[i][0] != '-'); ++i) {
      for (size_t col = 11; col + 2 <= lines[i].size() && col < 59; col += 3) {
        if (ascii::isHexDigit(lines[i][col]) && ascii::isHexDigit(lines[i][col + 1])) {
          dumped += lines[i].substr(col, 2);
        }
      }
    }
    if (rejected) {
      r.result = "reject";
    } else if (prompts.size() >= 2) {
      size_t n = static_cast<size_t>((prompts.back() - prompts.front()) & 0xFFFF);
      if (n == 0) r.result = "none";
      if (n > 0 && 2 * n <= dumped.size()) r.result = dumped.substr(0, 2 * n);
    }
    results.push_back(r);
  }
  return results;
}

// Checks got against want for each case, naming the first cases that differ.
void checkCases(const std::map<std::string, std::pair<std::string, std::string>>& cases) {
  int failures = 0;
  for (const auto& [key, gotWant] : cases) {
    const auto& [got, want] = gotWant;
    if (got != want && ++failures <= 60) {
      ADD_FAILURE() << key << ": debug gives " << got << ", expected " << want;
    }
  }
  EXPECT_EQ(failures, 0) << failures << " cases differ";
}

TEST(RealDebug, EveryLineAssemblesAsRecorded) {
  auto rows = readTable("realdebug_lines.txt");
  ASSERT_GT(rows.size(), 2000u);
  std::vector<std::pair<std::string, std::string>> cases;
  std::vector<std::string> want;
  for (const auto& f : rows) {
    ASSERT_TRUE(f.size() == 3 || f.size() == 5) << f.at(0) << " | " << f.at(1);
    cases.emplace_back(f[0], f[1]);
    want.push_back(f.size() == 5 ? f[3] : f[2]);
  }
  std::vector<Assembled> got = assembleAll(cases);
  std::map<std::string, std::pair<std::string, std::string>> byKey;
  for (size_t i = 0; i < got.size(); ++i) {
    byKey[got[i].at + " | " + got[i].line] = {got[i].result, want[i]};
  }
  checkCases(byKey);
}

// "u" text of the bytes at 0200, one listing line per table row.
std::vector<std::string> listEach(const std::vector<std::string>& hexBytes) {
  std::string script;
  for (const std::string& h : hexBytes) {
    script += "e 200";
    for (size_t i = 0; i < h.size(); i += 2) {
      script += ' ';
      script.append(h, i, 2);
    }
    std::ostringstream n;
    n << std::hex << h.size() / 2;
    script += "\r\nu200 l" + n.str() + "\r\n";
  }
  script += "q\r\n";
  std::vector<std::string> texts;
  for (const std::string& line : outputLines(runScript(script))) {
    if (promptOffset(line) != 0x200 || line.size() < 24) continue;
    // Mnemonic and operands, with the blanks between them collapsed.
    std::istringstream words(line.substr(24));
    std::string word, text;
    while (words >> word) {
      if (!text.empty()) text += ' ';
      text += word;
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(RealDebug, EveryFpuEncodingListsAndReassemblesAsRecorded) {
  auto rows = readTable("realdebug_listing.txt");
  ASSERT_GT(rows.size(), 500u);
  std::vector<std::string> hexBytes, wantText;
  for (const auto& f : rows) {
    ASSERT_TRUE(f.size() == 4 || f.size() == 5) << f.at(0);
    hexBytes.push_back(f[0]);
    wantText.push_back(f.size() == 5 ? f[4] : trim(f[1] + " " + f[2]));
  }
  std::vector<std::string> texts = listEach(hexBytes);
  ASSERT_EQ(texts.size(), rows.size());

  // The listed text assembles to the bytes DEBUG gives it (an alias encoding
  // to the preferred one of the same length), else to the bytes listed.
  std::vector<std::pair<std::string, std::string>> cases;
  for (const std::string& text : texts) cases.emplace_back("200", text);
  std::vector<Assembled> again = assembleAll(cases);

  std::map<std::string, std::pair<std::string, std::string>> byKey;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& realAgain = rows[i][3];
    byKey["listing | " + hexBytes[i]] = {texts[i], wantText[i]};
    byKey["reassembly | " + hexBytes[i]] = {again[i].result,
                                            realAgain == "reject" ? hexBytes[i] : realAgain};
  }
  checkCases(byKey);
}

// Text in the C escapes of testdata/realdebug_sessions.txt, read back.
std::string unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 'b' ? '\b' : c == 't' ? '\t' : c;
    }
  }
  return out;
}

// Whole sessions recorded from the real DEBUG with redirected input: debug
// writes what DEBUG wrote, to the character. Two differences are DEBUG's
// own and not copied: its segment (DS 0DF0 where debug starts in 0B3C), and
// its echo of a command line, which ends in CR CR LF (the typed CR, then the
// line end) where debug's ends in CR LF.
TEST(RealDebug, SessionsWriteWhatDebugWrote) {
  std::ifstream in(std::string(DEBUG_TESTDATA_DIR) + "/realdebug_sessions.txt");
  ASSERT_TRUE(in) << "missing realdebug_sessions.txt";
  std::string line, input;
  int sessions = 0;
  while (std::getline(in, line)) {
    if (line.rfind("< ", 0) == 0) input = unescaped(line.substr(2));
    if (line.rfind("> ", 0) != 0) continue;
    std::string expected = unescaped(line.substr(2));
    for (size_t at; (at = expected.find("0DF0:")) != std::string::npos;) {
      expected.replace(at, 4, "0B3C");
    }
    std::istringstream lines(input);
    for (std::string command; std::getline(lines, command);) {
      command.pop_back();  // the CR
      if (command.empty() || std::string("deq").find(command[0]) == std::string::npos) continue;
      const std::string echo = "-" + command + "\r\r\n";
      const size_t at = expected.find(echo);
      ASSERT_NE(at, std::string::npos) << echo;
      expected.replace(at, echo.size(), "-" + command + "\r\n");
    }
    EXPECT_EQ(runScript(input), expected) << input;
    ++sessions;
  }
  EXPECT_EQ(sessions, 10);
}

}  // namespace
}  // namespace dbg
