// Which character set the user's text is in, by the Unix convention: that of
// the locale the environment names for LC_CTYPE (LC_ALL, LC_CTYPE or LANG).
#pragma once

namespace textlocale {

// True when the environment's LC_CTYPE locale uses UTF-8. The C library's own
// locale is left as it was: nothing else of it changes.
bool isUtf8();

}  // namespace textlocale
