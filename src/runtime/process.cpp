#include "runtime/process.h"

#include <optional>
#include <string>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/interpreter.h"
#include "runtime/names.h"
#include "runtime/process_host.h"

namespace hexweld {

namespace {

constexpr std::size_t kMaxCommandLine = 124;

// The interpreter that a DOS system would use: COMSPEC, else \COMMAND.COM.
std::optional<std::string> hostInterpreter() {
  if (auto comspec = host::environmentValue("COMSPEC")) {
    if (auto found = host::findProgram(*comspec)) return found;
    return comspec;  // a path, or a name that cannot be started (a start failure)
  }
  try {
    std::string command = resolveName("\\COMMAND.COM", false);
    if (host::isProgram(command)) return command;
  } catch (const RuntimeError&) {
  }
  return std::nullopt;
}

}  // namespace

CommandEnd runCommand(std::string_view line) {
  if (line.size() > kMaxCommandLine) raiseError(kIllegalFunctionCall);
  if (auto interpreter = hostInterpreter()) {
    return host::runInterpreter(*interpreter, line);
  }
  return runBuiltinCommand(line);
}

}  // namespace hexweld
