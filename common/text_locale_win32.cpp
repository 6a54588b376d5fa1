// Which character set the user's text is in on Windows: the console's output
// code page where there is a console, else the system's ANSI code page; a
// console switched to code page 65001 (chcp 65001) shows UTF-8.
#include <windows.h>

#include "common/text_locale.h"

namespace textlocale {

bool isUtf8() {
  const UINT console = GetConsoleOutputCP();
  return (console != 0 ? console : GetACP()) == CP_UTF8;
}

}  // namespace textlocale
