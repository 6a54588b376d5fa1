#include "debugger/script.h"

#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

// One more "u" after "u0" for every full 31 kept lines, so that a debugger
// listing 32 instructions per unassembly command lists lineCount + 1 of them.
constexpr long kLinesPerUnassemble = 31;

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
