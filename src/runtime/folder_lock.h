// One run at a time in a folder: the temporary files have fixed names, so two
// runs in the same current folder would read and delete each other's files.
#pragma once

#include <string_view>

namespace hexweld {

// The exit status of a run stopped while it waits for the folder.
inline constexpr int kStoppedWaitingStatus = 1;

// Takes an exclusive lock on the current folder for the rest of the process
// (it ends with the process). When the folder cannot be opened for reading
// (write and search permission only), the lock is taken on the hidden file
// ".hexweld-lock" in it instead, which stays. When another run holds it,
// prints `waitingLine` and waits; Ctrl-C, SIGTERM or SIGHUP (unless ignored
// when the program started) end that wait and the program: `stoppedLine`,
// exit status 1. Raises the error of creating a file there when neither can
// be opened. A file system without locks is used without one.
void lockCurrentFolder(std::string_view waitingLine, std::string_view stoppedLine);

// True once lockCurrentFolder has returned: the run may make and delete the
// temporary files.
bool holdsCurrentFolder();

}  // namespace hexweld
