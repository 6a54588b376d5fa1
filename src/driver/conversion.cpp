#include "driver/conversion.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/capture.h"
#include "debugger/hex_extract.h"
#include "debugger/listing_scan.h"
#include "debugger/script.h"
#include "loader/loader.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/visible_text.h"

namespace hexweld {

ExitStatus runConversion(const std::string& destName) {
  const Script script = writeScript();

  // Bytes of a rejected line are missing from the listing (or replaced by
  // others), so a loader written from it would run the wrong code.
  // A debugger that took more or fewer lines than it was given lists
  // instructions that no longer match the source lines, and so does an item
  // listed on more than one line. A report is printed as it is made and
  // reads the lines it names back from the script file, so it holds one line
  // at a time however many it names.
  const AssembleEcho echo = runDebugger();
  const std::vector<std::string> countReport = promptCountReport(echo.prompts, script.lineCount);
  for (const std::string& line : countReport) printLine(line);
  if (!countReport.empty()) return kExitFailure;
  const KeptText text = ScriptLines(script.lineCount);
  const ReportLine print = [](std::string_view line) { printLine(line); };
  // The locale's way of showing text is asked only for a report to show.
  if ((!echo.rejections.empty() &&
       rejectionReport(echo.rejections, script.sourceLines, text, print, localeTextView(),
                       script.labels, echo.promptOffsets)) ||
      longItemReport(echo.promptOffsets, script.sourceLines, text, print)) {
    closeChannel(kScriptChannel);
    return kExitFailure;
  }

  if (std::optional<std::string> bad = extractHex(script.lineCount)) {
    printLine(concat("DEBUG listed no machine code in: ", visibleText(*bad, localeTextView())));
    return kExitFailure;
  }
  return writeLoader(destName) ? kExitSuccess : kExitFailure;
}

}  // namespace hexweld
