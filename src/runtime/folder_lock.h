// One run at a time in a folder: the temporary files have fixed names, so two
// runs in the same current folder would read and delete each other's files.
#pragma once

#include <string_view>

namespace hexweld {

// Takes an exclusive lock on the current folder for the rest of the process
// (it ends with the process). When another run holds it, prints
// `waitingLine` and waits. A file system without locks is used without one.
void lockCurrentFolder(std::string_view waitingLine);

}  // namespace hexweld
