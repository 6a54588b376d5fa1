#include "debugger/capture.h"

#include <string>

#include "debugger/listing_scan.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/process.h"
#include "runtime/strings.h"

namespace hexweld {

AssembleEcho runDebugger() {
  printLine("Running DEBUG...");
  flushConsole();
  runCommand(kDebuggerCommand);

  openInput(kListingChannel, kListingFile);
  openOutput(kInstructionChannel, kInstructionFile, Links::kRefuse);
  printLine("Getting HEX codes from DEBUG...");

  ListingScan scan;
  // The end test follows each line: an empty listing fails on the first read
  // with 62, and a last line without a line end is still handled.
  do {
    const std::string raw = readLine(kListingChannel);
    const std::string line = trim(raw);
    const ScanStep step = scan.next(line, raw);
    if (step == ScanStep::kStop) break;
    if (step == ScanStep::kCopy) writeLine(kInstructionChannel, line);
  } while (!atEnd(kListingChannel));
  closeChannel(kInstructionChannel);
  return {scan.rejectedPrompts(), scan.rejections(), scan.prompts(), scan.promptOffsets()};
}

}  // namespace hexweld
