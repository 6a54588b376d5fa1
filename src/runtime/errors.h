// Error codes raised by the run-time primitives, and the exceptions that carry them.
#pragma once

#include <cstdint>
#include <string_view>

namespace hexweld {

// The codes a failing primitive raises. The numbers are part of what users see.
enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Thrown by every primitive that fails. `segment:offset` is the location the
// last-resort report prints: a stable value derived from where it was raised.
struct RuntimeError {
  int code;
  std::uint16_t segment;
  std::uint16_t offset;
};

// A place in the source: the file and line of the call that takes `here()` as
// a default argument. The compiler's builtins are evaluated at that call, so
// this works the same with every compiler and standard library in use.
struct SourcePlace {
  const char* file;
  unsigned line;

  static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) noexcept {
    return {file, line};
  }
};

// Where an error was raised, as the last-resort report prints it: the segment
// is derived from the source file's name, the offset is its line.
struct ErrorLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};
ErrorLocation locationOf(const SourcePlace& where);

// Raises `code`; the location comes from the caller's file and line.
[[noreturn]] void raiseError(int code, SourcePlace where = SourcePlace::here());

// The table text of a code ("File not found"); "Unprintable error" for others.
std::string_view errorText(int code);

}  // namespace hexweld
