// Starting programs on the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/process.h"

namespace hexweld::host {

// Starts the program at `path` with `argv` (argv[0] first), its standard input
// and output taken from `inFd` and `outFd` (-1 keeps hexweld's own), with the
// default handling of Ctrl-C, and waits for it to end. No shell is involved.
// A start failure raises 7 when memory is short and 5 otherwise. For a
// command `interpreter` an exit status of 128 + n counts as signal n. On
// Windows a program ended by Ctrl-C, Ctrl-Break or a fatal exception (an exit
// code of 0xC0000000 and above, as Windows reports those ends) counts as
// ended by a signal, through an interpreter too.
CommandEnd startAndWait(const std::string& path, const std::vector<std::string>& argv,
                        int inFd = -1, int outFd = -1, bool interpreter = false);

// Runs `line` through the command interpreter at `interpreter` as
// [interpreter, "/C", line], the interpreter doing the redirections, and
// waits for it. On Windows the program that starts the line is named by the
// full path findProgram gives (so the interpreter never takes one from the
// current folder), and the interpreter's own search of the current folder is
// turned off. Start failures and how the command ended as startAndWait.
CommandEnd runInterpreter(const std::string& interpreter, std::string_view line);

// The value of the first environment entry that begins exactly `name` "=".
std::optional<std::string> environmentValue(std::string_view name);

// True when `path` is a regular file the user may execute.
bool isProgram(const std::string& path);

// Finds `name` along PATH, then in the folder of the running executable, by
// its exact spelling (on Windows, letter case aside, with the extensions of
// PATHEXT when it has none). Only absolute PATH entries are searched: empty,
// "." and other relative ones are passed over. A name that holds a folder is
// not searched for: none.
std::optional<std::string> findProgram(std::string_view name);

}  // namespace hexweld::host
