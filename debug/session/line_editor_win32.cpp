// The line editor at a Windows console: the console's own line input, which
// edits the line (left/right, Home/End, Backspace/Delete) and keeps the lines
// typed before (up/down), as every console program's prompt does. Ctrl-C
// cancels the line; Ctrl-Z or Ctrl-D alone on a line ends the input.
#include <windows.h>

#include <iostream>
#include <string>

#include "session/line_reader.h"

namespace dbg {

namespace {

volatile LONG interrupted = 0;

BOOL WINAPI onInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&interrupted, 1);
  return TRUE;
}

// True when a Ctrl-C event arrives within a tenth of a second.
bool interruptArrives() {
  for (int i = 0; i < 10 && !interrupted; ++i) Sleep(10);
  return interrupted != 0;
}

constexpr DWORD kLineMode = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;

class ConsoleReader : public LineReader {
 public:
  ConsoleReader() : in_(GetStdHandle(STD_INPUT_HANDLE)), out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    ok_ = GetConsoleMode(in_, &mode_) != 0;
    if (ok_) SetConsoleCtrlHandler(onInterrupt, TRUE);
  }
  ~ConsoleReader() override {
    if (ok_) SetConsoleCtrlHandler(onInterrupt, FALSE);
  }
  ConsoleReader(const ConsoleReader&) = delete;
  ConsoleReader& operator=(const ConsoleReader&) = delete;
  bool ok() const { return ok_; }

  bool readLine(std::string_view prompt, std::string& line) override {
    std::cout.flush();
    write(prompt);
    // The line is edited by the console; other modes (a program's raw keys)
    // come back afterwards.
    SetConsoleMode(in_, mode_ | kLineMode);
    InterlockedExchange(&interrupted, 0);
    std::string text;
    bool ended = false;
    for (;;) {
      char buffer[512];
      DWORD n = 0;
      const BOOL read = ReadConsoleA(in_, buffer, sizeof buffer, &n, nullptr);
      if (interrupted) break;
      if (!read || n == 0) {
        // Ctrl-C ends the read with nothing, and its event comes on a thread
        // of its own, maybe a moment later: only a read that no Ctrl-C ended
        // is the end of the input.
        if (GetLastError() == ERROR_OPERATION_ABORTED || interruptArrives()) {
          InterlockedExchange(&interrupted, 1);
          break;
        }
        ended = true;
        break;
      }
      text.append(buffer, n);
      if (text.back() == '\n') break;
    }
    SetConsoleMode(in_, mode_);
    if (interrupted) {
      InterlockedExchange(&interrupted, 0);
      write("^C");
      throw LineCancelled{};
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text == "\x1a" || text == "\x04") return false;
    if (ended && text.empty()) return false;
    line = text;
    return true;
  }

 private:
  void write(std::string_view text) {
    DWORD n = 0;
    WriteFile(out_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  }

  HANDLE in_;
  HANDLE out_;
  DWORD mode_ = 0;
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<LineReader> terminalLineReader() {
  auto reader = std::make_unique<ConsoleReader>();
  if (!reader->ok()) return nullptr;
  return reader;
}

}  // namespace dbg
