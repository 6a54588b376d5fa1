#include "debugger/script.h"

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

constexpr int kSourceChannel = 1;
constexpr int kHexChannel = 2;
constexpr int kScriptChannel = 3;

// One more "u" after "u0" for every full 31 kept lines, so that a debugger
// listing 32 instructions per unassembly command lists lineCount + 1 of them.
constexpr long kLinesPerUnassemble = 31;

// Every listed instruction gives at least two hexadecimal digits and the hex
// phase reads lineCount + 1 of them, so more kept lines than this (16,383)
// can only end in a hex string longer than a string may be.
constexpr long kMaxKeptLines = static_cast<long>(kMaxString / 2);

}  // namespace

std::optional<std::string> scriptLine(std::string_view sourceLine) {
  std::string line = trim(sourceLine);
  if (line.empty() || line.front() == ';') return std::nullopt;
  return line;
}

long extraUnassembleCommands(long lineCount) { return lineCount / kLinesPerUnassemble; }

std::vector<std::string> lineFeedReport(const std::vector<KeptLine>& kept) {
  std::vector<std::string> report;
  for (const KeptLine& line : kept) {
    if (line.text.find('\n') != std::string::npos)
      report.push_back("Line " + std::to_string(line.sourceLine) +
                       " has line ends of LF alone: save the source with CR LF line ends");
  }
  return report;
}

Script writeScript() {
  openOutput(kHexChannel, kHexFile, Links::kRefuse);
  openOutput(kScriptChannel, kScriptFile, Links::kRefuse);
  writeLine(kScriptChannel, "a0");
  printLine("Creating temporary file for DEBUG...");

  Script script;
  long sourceLine = 0;
  // The end test follows each line, so the first line is always read (and a
  // source that starts with Ctrl-Z fails here with 62).
  do {
    const std::string raw = readLine(kSourceChannel);
    ++sourceLine;
    if (std::optional<std::string> line = scriptLine(raw)) {
      // Stopping here keeps memory bounded however long the source is.
      if (script.lineCount == kMaxKeptLines) raiseError(kIllegalFunctionCall);
      writeLine(kScriptChannel, *line);
      ++script.lineCount;
      script.kept.push_back({sourceLine, std::move(*line)});
    }
  } while (!atEnd(kSourceChannel));

  writeLine(kScriptChannel, "");
  writeLine(kScriptChannel, "u0");
  for (long i = extraUnassembleCommands(script.lineCount); i > 0; --i) {
    writeLine(kScriptChannel, "u");
  }
  writeLine(kScriptChannel, "q");
  closeChannel(kScriptChannel);
  return script;
}

}  // namespace hexweld
