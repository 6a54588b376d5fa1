// Which character set the user's text is in on Windows: that of the console
// where the program has one (chcp 65001 makes it UTF-8), else the program's
// ANSI code page, which the programs' manifest makes UTF-8 where Windows
// allows it.
#include <windows.h>

#include "common/text_locale.h"

namespace textlocale {

bool isUtf8() {
  const UINT console = GetConsoleOutputCP();
  return (console != 0 ? console : GetACP()) == CP_UTF8;
}

}  // namespace textlocale
