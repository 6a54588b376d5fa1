#include "debugger/script.h"

#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

// One more "u" after "u0" for every full 31 kept lines, so that a debugger
// listing 32 instructions per unassembly command lists lineCount + 1 of them.
constexpr long kLinesPerUnassemble = 31;

// Many editors save UTF-8 text with these bytes first; they are no part of the
// first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<std::string> scriptLine(std::string_view sourceLine) {
  std::string line = trim(sourceLine);
  if (line.empty() || line.front() == ';') return std::nullopt;
  return line;
}

long extraUnassembleCommands(long lineCount) { return lineCount / kLinesPerUnassemble; }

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
    std::string raw = readSourceLine(kSourceChannel);
    if (++sourceLine == 1 && raw.starts_with(kByteOrderMark)) raw.erase(0, kByteOrderMark.size());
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
