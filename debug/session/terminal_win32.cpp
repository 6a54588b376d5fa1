// The console as debug sees it on Windows: Ctrl-C through the console's
// control events, waiting keys through its input buffer.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "session/terminal.h"

namespace dbg {
namespace {

volatile LONG interrupted = 0;
bool watching = false;

BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&interrupted, 1);
  return TRUE;
}

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

// The standard streams carry bytes as they are, as on DOS: the session writes
// its own CR LF, and a script's CR LF and Ctrl-Z reach the session unchanged.
// Set before main runs, so that no byte passes through text mode.
const bool binaryStreams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace

bool stdinIsTerminal() {
  DWORD mode = 0;
  return binaryStreams && GetConsoleMode(input(), &mode) != 0;
}

bool stdoutIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void watchInterruptKey(bool on) {
  InterlockedExchange(&interrupted, 0);
  if (on == watching) return;
  watching = on;
  SetConsoleCtrlHandler(onControl, on ? TRUE : FALSE);
}

bool interruptKeyPressed() { return interrupted != 0; }

void setKeysAsTyped(bool on) {
  static DWORD saved = 0;
  static bool set = false;
  if (!on) {
    if (set) SetConsoleMode(input(), saved);
    set = false;
    return;
  }
  if (set || !GetConsoleMode(input(), &saved)) return;
  // No line editing, no echo, and Ctrl-C a key rather than an event.
  const DWORD keys =
      saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                  ENABLE_VIRTUAL_TERMINAL_INPUT);
  set = SetConsoleMode(input(), keys) != 0;
}

int readTerminalKey() {
  HANDLE in = input();
  DWORD mode = 0;
  if (!GetConsoleMode(in, &mode)) {
    unsigned char c = 0;
    DWORD n = 0;
    return ReadFile(in, &c, 1, &n, nullptr) && n == 1 ? c : -1;
  }
  // The console's key events: a key that types a character (Enter types 0D,
  // Ctrl-C 03), not Shift or a mouse move.
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputA(in, &record, 1, &n) || n == 0) return -1;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const char c = record.Event.KeyEvent.uChar.AsciiChar;
    if (c != 0) return static_cast<unsigned char>(c);
  }
}

bool inputWaiting() {
  HANDLE in = input();
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) {
    // Only a key that types something counts, not Shift or a mouse move.
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!PeekConsoleInputA(in, records, 64, &n)) return false;
    for (DWORD i = 0; i < n; ++i)
      if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown &&
          records[i].Event.KeyEvent.uChar.AsciiChar != 0)
        return true;
    return false;
  }
  if (GetFileType(in) == FILE_TYPE_PIPE) {
    DWORD available = 0;
    return PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) && available > 0;
  }
  // A file can always be read: at its end the read says so.
  return true;
}

}  // namespace dbg
