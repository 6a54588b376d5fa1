// Running a command line through the command interpreter.
#pragma once

#include <cstdint>
#include <string_view>

namespace hexweld {

// How a command ended: by itself, whatever its exit status, or by a signal:
// the file-size limit's, or any other. A command interpreter's exit status
// 128 + n says that what it ran was ended by signal n, as POSIX shells say it.
enum class CommandEnd : uint8_t { kExited, kFileSizeLimit, kSignal };

// Runs `line` (at most 124 characters, else 5) with COMSPEC as [COMSPEC, "/C",
// line]; without COMSPEC, with the built-in interpreter (`program [< in] [> out]`,
// PATH, then the folder of the running executable). Waits; the exit status
// tells only whether a signal ended the command. Start failures raise 7
// (memory) or 5.
CommandEnd runCommand(std::string_view line);

}  // namespace hexweld
