// libedit opened at run time, the first time a terminal needs the line editor:
// a debug that reads a script never loads it (nor libtinfo and the rest it
// pulls in), and a system without it still gets plain lines.
#include <dlfcn.h>

#include "session/libedit_api.h"

namespace dbg {

namespace {

template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const LibeditApi* load() {
  void* library = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static LibeditApi api{};
  if (lookUp(library, "history_init", api.historyInit) &&
      lookUp(library, "history_end", api.historyEnd) && lookUp(library, "history", api.history) &&
      lookUp(library, "el_init", api.init) && lookUp(library, "el_end", api.end) &&
      lookUp(library, "el_set", api.set) && lookUp(library, "el_gets", api.gets) &&
      lookUp(library, "el_reset", api.reset)) {
    return &api;
  }
  dlclose(library);
  return nullptr;
}

}  // namespace

const LibeditApi* libeditApi() {
  static const LibeditApi* const api = load();
  return api;
}

}  // namespace dbg
