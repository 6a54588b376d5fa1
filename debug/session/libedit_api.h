// The few libedit functions the line editor calls, reached through one table:
// either bound to a libedit linked in (libedit_linked_posix.cpp) or looked up
// in libedit.so.2 opened at run time (libedit_loaded_posix.cpp), so a debug
// whose input is a file never loads the library.
#pragma once

#include <histedit.h>

namespace dbg {

struct LibeditApi {
  decltype(&::history_init) historyInit;
  decltype(&::history_end) historyEnd;
  decltype(&::history) history;
  decltype(&::el_init) init;
  decltype(&::el_end) end;
  decltype(&::el_set) set;
  decltype(&::el_gets) gets;
  decltype(&::el_reset) reset;
};

// The table, or null when libedit is not there (the session then reads plain
// lines).
const LibeditApi* libeditApi();

}  // namespace dbg
