#include "debugger/script.h"

#include "common/source_lines.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

// One more "u" after "u0" for every full 31 kept lines, so that a debugger
// listing 32 instructions per unassembly command lists lineCount + 1 of them.
constexpr long kLinesPerUnassemble = 31;

// Every listed instruction gives at least two hexadecimal digits and the hex
// phase reads lineCount + 1 of them, so more kept lines than this (16,383)
// can only end in a hex string longer than a string may be.
constexpr long kMaxKeptLines = static_cast<long>(kMaxString / 2);

}  // namespace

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
  std::string raw;
  do {
    readSourceLine(kSourceChannel, raw);
    std::string_view text = raw;
    if (++sourceLine == 1 && text.starts_with(source::kByteOrderMark))
      text.remove_prefix(source::kByteOrderMark.size());
    if (std::optional<std::string_view> line = source::keptLine(text)) {
      // Stopping here keeps memory bounded however long the source is.
      if (script.lineCount == kMaxKeptLines) raiseError(kIllegalFunctionCall);
      writeLine(kScriptChannel, *line);
      ++script.lineCount;
      script.sourceLines.push_back(sourceLine);
      script.labels.note(*line, script.lineCount);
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

std::string ScriptLines::operator()(long n) {
  if (n < 1 || n > lineCount_) raiseError(kIllegalFunctionCall);
  if (nextLine_ == 0 || n < nextLine_) {
    closeChannel(kScriptChannel);
    openInput(kScriptChannel, kScriptFile);
    readLine(kScriptChannel);  // the command that starts the assembly
    nextLine_ = 1;
  }
  for (; nextLine_ < n; ++nextLine_) readLine(kScriptChannel);
  std::string text = readLine(kScriptChannel);
  ++nextLine_;
  return text;
}

}  // namespace hexweld
