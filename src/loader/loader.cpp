#include "loader/loader.h"

#include <optional>

#include "common/loader_code.h"
#include "debugger/exchange_files.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/keyboard.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

constexpr long kDigitsPerLine = 70;
constexpr std::string_view kQuote = "\"";
using loader::kFirstCodeLine;
using loader::kNextCodeLine;

// The lines after the code lines.
constexpr std::string_view kLoaderTail[] = {
    "a$ = \"\"",
    "FOR a = 1 TO LEN(asm$) STEP 2",
    "     b$ = MID$(asm$, a, 2)",
    "     b$ = CHR$(VAL(\"&H\" + b$))",
    "     a$ = a$ + b$",
    "NEXT",
    "asm$ = a$",
    "",
    "'If your asm proc has some calling parameters, put them before 'SADD(asm$)'",
    "DEF SEG = VARSEG(asm$)",
    "     CALL ABSOLUTE(SADD(asm$))",
    "DEF SEG",
};

}  // namespace

std::vector<std::string> codeLines(std::string_view hex) {
  std::vector<std::string> lines;
  std::string line(kFirstCodeLine);
  const long length = static_cast<long>(hex.size());
  for (long p = 1; p <= length; p += 2) {
    line += mid(hex, p, 2);
    if ((p + 1) % kDigitsPerLine == 0) {
      lines.push_back(line + std::string(kQuote));
      line = kNextCodeLine;
    }
  }
  lines.push_back(line + std::string(kQuote));
  return lines;
}

std::vector<std::string> loaderLines(std::string_view hex) {
  std::vector<std::string> lines{"CLS"};
  for (std::string& line : codeLines(hex)) lines.push_back(std::move(line));
  for (std::string_view line : kLoaderTail) lines.emplace_back(line);
  return lines;
}

bool confirmOverwrite(std::string_view destName, const std::function<std::string()>& nextKey) {
  printText("File ");
  printText(upper(destName));
  printText(" exists! Overwrite (Y/N)? ");
  flushConsole();
  for (;;) {
    const std::string key = upper(nextKey());
    if (key == "Y" || key == "N") {
      printLine(key);
      return key == "Y";
    }
  }
}

bool writeLoader(std::string_view destName) {
  closeAll();
  printLine("Creating .BAS file...");
  const std::optional<long long> length = existingLength(destName);
  if (length && *length > 0) {
    // No key typed while the question is open is echoed, however the polls
    // fall.
    bool yes;
    {
      PollingTerminal quiet;
      yes = confirmOverwrite(destName, pollKey);
    }
    if (!yes) {
      printLine("Couldn't write destination file!");
      return false;
    }
  }

  // The hex string is read before the destination is touched, and the loader
  // is written beside it and renamed over it only when complete: a failure
  // leaves an existing destination as it was.
  openInput(kHexChannel, kHexFile);
  const std::string hex = readLine(kHexChannel);
  openReplacement(kDestChannel, destName);
  for (const std::string& line : loaderLines(hex)) writeLine(kDestChannel, line);
  commitReplacement(kDestChannel);
  return true;
}

}  // namespace hexweld
