// Keyboard polling on Windows: at the console, the key events of the console
// input buffer, which carry the PC scan codes DOS reported; redirected input
// one byte at a time.
#include <windows.h>

#include <string>

#include "runtime/console.h"
#include "runtime/console_host.h"
#include "runtime/keyboard.h"
#include "runtime/program_end.h"
#include "runtime/signals.h"

namespace hexweld {

namespace {

// How long one poll waits for a key, so that a caller's loop sleeps instead
// of spinning.
constexpr DWORD kPollMillis = 50;

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

// The console's input mode to restore; read by the console event handler.
DWORD gSaved = 0;
volatile LONG gRaw = 0;

// Keys as they are typed: no line editing, no echo, and Ctrl-C a key
// (character 3) rather than an event. Ctrl-Break stays an event, which the
// handler swallows.
class RawConsole {
 public:
  RawConsole() {
    if (gRaw || !GetConsoleMode(input(), &gSaved)) return;
    owner_ = true;
    noteTerminalRestore(&RawConsole::leave);
    DWORD raw =
        gSaved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                     ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    if (SetConsoleMode(input(), raw)) gRaw = 1;
  }
  ~RawConsole() {
    if (!owner_) return;
    leave();
    noteTerminalRestore(nullptr);
  }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

  static void leave() {
    if (gRaw) SetConsoleMode(input(), gSaved);
    gRaw = 0;
  }

 private:
  bool owner_ = false;
};

// The DOS key of a key event: its character, NUL and the scan code for a key
// without one (arrows, function keys), or empty for a key that is none by
// itself (Shift, Ctrl, Alt, Caps Lock) and for Ctrl-Break.
std::string keyOf(const KEY_EVENT_RECORD& k) {
  switch (k.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CANCEL:  // Ctrl-Break
      return std::string();
    default:
      break;
  }
  if (k.uChar.AsciiChar != 0) return std::string(1, k.uChar.AsciiChar);
  if (k.wVirtualScanCode == 0) return std::string();
  return std::string(1, '\0') + static_cast<char>(k.wVirtualScanCode & 0xFF);
}

// The next key waiting in the console buffer, taking the events before it;
// empty when none is there.
std::string takeConsoleKey() {
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input(), &waiting) || waiting == 0) return std::string();
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputA(input(), &record, 1, &n) || n == 0) return std::string();
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    std::string key = keyOf(record.Event.KeyEvent);
    if (!key.empty()) return key;
  }
}

std::string pollRedirected() {
  char b;
  DWORD n = 0;
  if (ReadFile(input(), &b, 1, &n, nullptr) && n == 1) return std::string(1, b);
  // The input is used up (or its writer has gone): the program ends at once,
  // without a word.
  endProgram(kInputUsedUpStatus);
}

RawConsole*& heldConsole() {
  static RawConsole* held = nullptr;
  return held;
}

}  // namespace

PollingTerminal::PollingTerminal() {
  if (!hostInputIsTerminal() || heldConsole()) return;
  heldConsole() = new RawConsole();
  owner_ = true;
}

PollingTerminal::~PollingTerminal() {
  if (!owner_) return;
  delete heldConsole();
  heldConsole() = nullptr;
}

std::string pollKey() {
  if (!hostInputIsTerminal()) return pollRedirected();
  RawConsole raw;
  flushConsole();
  std::string key = takeConsoleKey();
  if (!key.empty()) return key;
  WaitForSingleObject(input(), kPollMillis);
  return takeConsoleKey();
}

void discardAndWaitForKey() {
  if (!hostInputIsTerminal()) {
    flushConsole();
    while (pollKey().empty()) {
    }
    return;
  }
  // Keys typed before the prompt shows are discarded; once it shows, the
  // next key ends the wait.
  RawConsole raw;
  FlushConsoleInputBuffer(input());
  flushConsole();
  while (pollKey().empty()) {
  }
}

}  // namespace hexweld
