#include "driver/conversion.h"

#include <optional>
#include <string>
#include <vector>

#include "debugger/capture.h"
#include "debugger/hex_extract.h"
#include "debugger/listing_scan.h"
#include "debugger/script.h"
#include "loader/loader.h"
#include "runtime/console.h"
#include "runtime/strings.h"
#include "runtime/visible_text.h"

namespace hexweld {

ExitStatus runConversion(const std::string& destName) {
  const Script script = writeScript();

  // Bytes of a rejected line are missing from the listing (or replaced by
  // others), so a loader written from it would run the wrong code.
  // A debugger that took more or fewer lines than it was given lists
  // instructions that no longer match the source lines, and so does an item
  // listed on more than one line.
  const AssembleEcho echo = runDebugger();
  std::vector<std::string> report = promptCountReport(echo.prompts, script.kept);
  if (report.empty()) report = rejectionReport(echo.rejections, script.kept);
  if (report.empty()) report = longItemReport(echo.promptOffsets, script.kept);
  if (!report.empty()) {
    for (const std::string& line : report) printLine(line);
    return kExitFailure;
  }

  if (std::optional<std::string> bad = extractHex(script.lineCount)) {
    printLine(concat("DEBUG listed no machine code in: ", visibleText(*bad)));
    return kExitFailure;
  }
  return writeLoader(destName) ? kExitSuccess : kExitFailure;
}

}  // namespace hexweld
