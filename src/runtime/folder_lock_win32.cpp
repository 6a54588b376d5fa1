// One run at a time in a folder on Windows: a named mutex of the login
// session whose name comes from the folder's identity (volume and file number), so every spelling
// of the folder (a drive letter, a network path, a link) takes the same one. The system releases it
// when the process ends, however it ends, and leaves nothing in the folder.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/folder_lock.h"
#include "runtime/host_errors.h"
#include "runtime/program_end.h"
#include "runtime/win32_host.h"

namespace hexweld {

namespace {

bool gHeld = false;

std::string mutexName(const host::FileId& id, std::string_view space) {
  char name[96];
  std::snprintf(name, sizeof name, "%.*shexweld-folder-%llx-%llx", static_cast<int>(space.size()),
                space.data(), id.device, id.inode);
  return name;
}

// The folder's mutex, made when no run holds it yet; never inherited.
HANDLE openFolderMutex() {
  std::optional<host::FileId> id = host::idOfPath(".", Links::kFollow);
  if (!id) raiseHostError(HostOp::kOpenOutput, static_cast<int>(GetLastError()));
  // The session's own space, where every run of this login meets.
  HANDLE m = CreateMutexA(nullptr, FALSE, mutexName(*id, "Local\\").c_str());
  if (!m) raiseHostError(HostOp::kOpenOutput, static_cast<int>(GetLastError()));
  return m;
}

// True once the mutex is ours; a run that ended without releasing it (killed)
// hands it over as abandoned, which is ours too.
bool tryLock(HANDLE m, DWORD millis) {
  DWORD r = WaitForSingleObject(m, millis);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

// Shows `waitingLine` and waits until the mutex is ours, or Ctrl-C,
// Ctrl-Break or the console going away ends the wait.
void waitForLock(HANDLE m, std::string_view waitingLine, std::string_view stoppedLine) {
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  noteStopEvent(stop);
  printLine(waitingLine);
  flushConsole();
  HANDLE both[] = {m, stop};
  DWORD r =
      stop ? WaitForMultipleObjects(2, both, FALSE, INFINITE) : WaitForSingleObject(m, INFINITE);
  noteStopEvent(nullptr);
  if (stop) CloseHandle(stop);
  const bool ours = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
  if (!ours) {
    printLine(stoppedLine);
    endProgram(kStoppedWaitingStatus);
  }
}

}  // namespace

void lockCurrentFolder(std::string_view waitingLine, std::string_view stoppedLine) {
  static HANDLE m = nullptr;
  if (gHeld) return;
  if (!m) m = openFolderMutex();
  if (!tryLock(m, 0)) waitForLock(m, waitingLine, stoppedLine);
  gHeld = true;
}

bool holdsCurrentFolder() { return gHeld; }

}  // namespace hexweld
