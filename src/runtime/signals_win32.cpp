// The console's control events in the signals' places. The handler runs on a
// thread of its own while the program goes on, so what it reads is guarded by
// one lock, which EndingSignalsHeld also takes.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "runtime/signals.h"
#include "runtime/win32_host.h"

namespace hexweld {

namespace {

// How a program ended by a console event ends, as Windows reports it.
constexpr UINT kEndedByEvent = 0xC000013A;  // STATUS_CONTROL_C_EXIT

struct Slot {
  bool ready = false;
  char path[MAX_PATH * 4] = {};
};

// Taken again by the thread that holds it (a started program is noted while
// the ending events are held).
CRITICAL_SECTION& lock() {
  static CRITICAL_SECTION* section = [] {
    static CRITICAL_SECTION s;
    InitializeCriticalSection(&s);
    return &s;
  }();
  return *section;
}
Slot gOwn[8];
Slot gHalfWritten;
HANDLE gJob = nullptr;
HANDLE gStop = nullptr;
int gChild = 0;
std::atomic<void (*)()> gRestore{nullptr};

void fill(Slot& slot, std::string_view path) {
  slot.ready = false;
  if (path.empty() || path.size() >= sizeof slot.path) return;
  std::memcpy(slot.path, path.data(), path.size());
  slot.path[path.size()] = '\0';
  slot.ready = true;
}

// The lock, taken for a scope.
class Locked {
 public:
  Locked() { EnterCriticalSection(&lock()); }
  ~Locked() { LeaveCriticalSection(&lock()); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Ends the program running now and everything it started.
void endChild() {
  if (gJob) {
    TerminateJobObject(gJob, kEndedByEvent);
  } else if (gChild > 0) {
    HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(gChild));
    if (child) {
      TerminateProcess(child, kEndedByEvent);
      CloseHandle(child);
    }
  }
}

BOOL WINAPI onConsoleEvent(DWORD event) {
  EnterCriticalSection(&lock());
  if (gStop) {
    SetEvent(gStop);
    LeaveCriticalSection(&lock());
    // The console going away still ends the program, once the wait has
    // printed its line: Windows ends it when this returns.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
  }
  // Ctrl-C and Ctrl-Break end the program running now, never hexweld.
  endChild();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    LeaveCriticalSection(&lock());
    return TRUE;
  }
  // The console closed, the user logging off, the system shutting down.
  if (void (*restore)() = gRestore.load()) restore();
  for (Slot& slot : gOwn)
    if (slot.ready) DeleteFileA(slot.path);
  if (gHalfWritten.ready) DeleteFileA(gHalfWritten.path);
  ExitProcess(kEndedByEvent);
}

}  // namespace

void armSignals() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

// Windows hands a program no ignored signals: its console events always
// reach the handler.
bool ignoredAtStart(int) { return false; }

void noteOwnFile(std::string_view path) {
  Locked locked;
  for (Slot& slot : gOwn) {
    if (slot.ready && std::string_view(slot.path) == path) return;
    if (!slot.ready) {
      fill(slot, path);
      return;
    }
  }
}

void noteHalfWritten(const std::string& path) {
  Locked locked;
  fill(gHalfWritten, path);
}

void noteChild(int pid) {
  Locked locked;
  gChild = pid;
}

void noteChildJob(HANDLE job) {
  Locked locked;
  gJob = job;
}

void noteStopEvent(HANDLE stop) {
  Locked locked;
  gStop = stop;
}

void noteTerminalRestore(void (*restore)()) { gRestore.store(restore); }

// The handler waits for the lock, so nothing it reads is half made.
EndingSignalsHeld::EndingSignalsHeld() { EnterCriticalSection(&lock()); }

EndingSignalsHeld::~EndingSignalsHeld() { LeaveCriticalSection(&lock()); }

}  // namespace hexweld
