// clang 14 with the libstdc++ of g++ 12 has no std::source_location (the
// library needs a compiler builtin that clang gained later). The fuzz build
// force-includes this header so the sources compile unchanged; it supplies the
// same interface from the older builtins, which are evaluated at the call site
// when used as default arguments.
#pragma once

#include <source_location>

#ifndef __cpp_lib_source_location
namespace std {

struct source_location {
  // constexpr, not consteval: clang 14 rejects a consteval function as a
  // default argument.
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return 0; }

  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
};

}  // namespace std
#endif
