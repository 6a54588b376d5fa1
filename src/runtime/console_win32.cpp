// The console on Windows: bytes go to the standard output handle as they are
// (no text-mode translation), so a redirected output holds CR LF once.
#include <windows.h>

#include "runtime/console_host.h"

namespace hexweld {

namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool hostOutputIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }

bool hostInputIsTerminal() { return isConsole(STD_INPUT_HANDLE); }

// The Windows console, like a file, takes CR LF.
std::string_view hostLineEnd() { return "\r\n"; }

void hostWriteOutput(std::string_view bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD want = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(out, bytes.data(), want, &n, nullptr) || n == 0) return;
    bytes.remove_prefix(n);
  }
}

}  // namespace hexweld
