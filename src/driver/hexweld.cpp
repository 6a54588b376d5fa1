#include "driver/hexweld.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "debugger/exchange_files.h"
#include "driver/command_line.h"
#include "driver/conversion.h"
#include "driver/exit_status.h"
#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/folder_lock.h"
#include "runtime/keyboard.h"
#include "runtime/last_resort.h"
#include "runtime/names.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"
#include "runtime/startup.h"
#include "runtime/strings.h"
#include "runtime/visible_text.h"

#ifndef HEXWELD_CONTACT
#error "HEXWELD_CONTACT must be defined by the build"
#endif
#ifndef HEXWELD_VERSION
#error "HEXWELD_VERSION must be defined by the build"
#endif

namespace hexweld {

namespace {

constexpr std::string_view kBanner = "VoRTAK's   HEX-WELD    ver 1.0 (the first and last one...)";

// Input that runs out while a key is awaited ends the run like any other failure.
static_assert(kInputUsedUpStatus == kExitFailure);
static_assert(kStoppedWaitingStatus == kExitFailure);

// The module the last-resort report names.
constexpr std::string_view kModuleName = "HEXWELD";

// Printed while another run in the same folder holds the lock.
constexpr std::string_view kWaitingLine =
    "Waiting for another HEXWELD run in this folder to end...";
// Printed when Ctrl-C, SIGTERM or SIGHUP ends that wait.
constexpr std::string_view kStoppedWaitingLine = "Stopped while waiting: nothing was converted.";

constexpr std::string_view kUsage[] = {
    kBanner,
    "",
    "  Usage:",
    "          HEXWELD source[.ASM] destination[.BAS]",
    "",
    "                 source       The source (assembler) file...",
    "                 destination  The destination (BAS) file...",
    "",
    " NOTE: No REAL error checking done in this one, just runs DEBUG, so it",
    "    doesent really support some advanced assembler commands...",
    "",
};

// The last component of a DOS-style name: what follows the last "\" or "/".
std::string_view lastComponent(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The temporary file that `name` stands for, if any: the same file as one in
// the current folder, or a name that ends in one in any letter case, in
// whatever folder (a run there uses it). A name the system would refuse is
// left for the open that reports it.
std::optional<std::string_view> temporaryFileOf(const std::string& name) {
  for (std::string_view temp : kTempFiles)
    if (sameFileName(name, temp) || upper(lastComponent(name)) == upper(temp)) return temp;
  return std::nullopt;
}

// From here on the temporary files are this run's: a signal that ends the
// program deletes them too, under the names they are (or will be) made with.
void noteTemporaryFiles() {
  for (std::string_view temp : kTempFiles) {
    noteOwnFile(temp);
    try {
      noteOwnFile(resolveName(temp, true));
    } catch (const RuntimeError&) {
    }
  }
}

// Ends every run that got past the source check: closes everything, deletes
// the temporary files that exist and ends with `status`. Only a run that
// holds the folder has made them: any other deletes nothing, since the files
// there belong to the run that holds it.
[[noreturn]] void cleanUp(int status) {
  closeAll();
  printLine("Deleting temporary files...");
  for (std::string_view temp : kTempFiles) {
    if (!holdsCurrentFolder()) break;
    try {
      deleteOwnFile(temp);
    } catch (const RuntimeError& e) {
      if (e.code != kFileNotFound) throw;
    }
  }
  printLine("Done!");
  printLine("");
  endProgram(status);
}

// Reports a failure by its code and cleans up. A failure from here on is not
// trapped again.
[[noreturn]] void errorTrap(int code) {
  printText("Whoops! An error... No, it's not JUST an error - a QB error #");
  printNumber(code);
  printLine("!");
  printLine("Inform me on how this error occured, and I'll (maybe) try to fix that...");
  printLine(" E-mail:");
  printLine(concat(std::string(14, ' '), HEXWELD_CONTACT));
  cleanUp(kExitFailure);
}

// One run from the command tail to the clean-up; always ends by ProgramExit.
[[noreturn]] void runSession() {
  std::string tail = commandTail();
  if (isVersionRequest(tail)) {
    printLine("hexweld " HEXWELD_VERSION);
    endProgram(kExitSuccess);
  }
  if (tail.empty() || isHelpRequest(tail)) {
    for (std::string_view line : kUsage) printLine(line);
    endProgram(kExitSuccess);
  }
  FileNames names = scanFileNames(trimRight(tail));
  printLine(kBanner);
  printLine("");
  if (std::optional<std::string> arg = argumentWithInnerBlank(arguments())) {
    printLine(concat(
        concat("A DOS name holds no blank or tab: \"", visibleText(*arg, localeTextView())), "\""));
    endProgram(kExitFailure);
  }
  if (names.dest.empty()) {
    printLine("Destination missing!");
    endProgram(kExitFailure);
  }
  for (const std::string* name : {&names.source, &names.dest}) {
    if (auto temp = temporaryFileOf(*name)) {
      printLine(concat(concat("Cannot use ", *temp), ": it is one of HEXWELD's temporary files!"));
      endProgram(kExitFailure);
    }
  }
  std::optional<long long> length = existingLength(names.source);
  if (!length || *length == 0) {
    printLine("Source does not exist!");
    endProgram(kExitFailure);
  }
  // The temporary files have fixed names: a second run in this folder waits
  // until this one has cleaned up.
  lockCurrentFolder(kWaitingLine, kStoppedWaitingLine);
  noteTemporaryFiles();
  openInput(kSourceChannel, names.source);
  cleanUp(runConversion(names.dest));
}

RuntimeError raisedHere(int code, SourcePlace where = SourcePlace::here()) {
  ErrorLocation at = locationOf(where);
  return {code, at.segment, at.offset};
}

}  // namespace

int runHexweld(int argc, char** argv) {
  int status = kExitFailure;
  try {
    startRuntime(argc, argv);
    try {
      runSession();
    } catch (const RuntimeError& e) {
      errorTrap(e.code);
    } catch (const std::bad_alloc&) {
      errorTrap(kOutOfStringSpace);
    } catch (const std::length_error&) {
      errorTrap(kIllegalFunctionCall);  // a string past what the library can hold
    }
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const RuntimeError& e) {
    lastResortReport(e, kModuleName);
    status = kExitFailure;
  } catch (const std::bad_alloc&) {
    lastResortReport(raisedHere(kOutOfStringSpace), kModuleName);
    status = kExitFailure;
  } catch (const std::length_error&) {
    lastResortReport(raisedHere(kIllegalFunctionCall), kModuleName);
    status = kExitFailure;
  }
  flushConsole();
  return status;
}

}  // namespace hexweld
