// libedit linked into debug: the table holds its functions.
#include "session/libedit_api.h"

namespace dbg {

const LibeditApi* libeditApi() {
  static const LibeditApi api{::history_init, ::history_end, ::history, ::el_init,
                              ::el_end,       ::el_set,      ::el_gets, ::el_reset};
  return &api;
}

}  // namespace dbg
