#include "debugger/capture.h"

#include <string>

#include "debugger/listing_scan.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/process.h"
#include "runtime/strings.h"

namespace hexweld {

AssembleEcho runDebugger() {
  printLine("Running DEBUG...");
  flushConsole();
  // A listing left by an earlier run must never pass for this one's: a
  // debugger or interpreter that writes none leaves none, and the open below
  // fails with 53. A link planted under its name is refused, as the
  // interpreter's output open would refuse it.
  try {
    deleteOwnFile(kListingFile, Links::kRefuse);
  } catch (const RuntimeError& e) {
    if (e.code != kFileNotFound) throw;
  }
  const CommandEnd end = runCommand(kDebuggerCommand);
  // A debugger ended by a signal may have cut its listing anywhere, even
  // inside a byte column: nothing of it is used. The file-size limit is a
  // full disk to the run; any other signal is a listing cut short.
  if (end == CommandEnd::kFileSizeLimit) raiseError(kDiskFull);
  if (end == CommandEnd::kSignal) raiseError(kInputPastEndOfFile);

  openInput(kListingChannel, kListingFile);
  openOutput(kInstructionChannel, kInstructionFile, Links::kRefuse);
  printLine("Getting HEX codes from DEBUG...");

  ListingScan scan;
  // The end test follows each line: an empty listing fails on the first read
  // with 62, and a last line without a line end is still handled.
  std::string raw;
  do {
    readLine(kListingChannel, raw);
    const std::string_view line = trimmedView(raw);
    const ScanStep step = scan.next(line, raw);
    if (step == ScanStep::kStop) break;
    if (step == ScanStep::kCopy) writeLine(kInstructionChannel, line);
  } while (!atEnd(kListingChannel));
  closeChannel(kInstructionChannel);
  return {scan.rejectedPrompts(), scan.rejections(), scan.prompts(), scan.promptOffsets()};
}

}  // namespace hexweld
