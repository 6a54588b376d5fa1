// The one place where a failure reported by the host system becomes an error
// code of the table, as DOS would have reported the same condition.
#pragma once

#include "runtime/errors.h"

namespace hexweld {

// What was being done when the host reported the failure; the same host error
// means different things for different operations (a missing name is 53 when
// reading, a missing folder when creating).
enum class HostOp {
  kOpenInput,   // opening an existing file to read, or looking it up
  kOpenOutput,  // creating or emptying a file to write
  kRead,        // reading from an open file
  kWrite,       // writing to an open file, or flushing it on close
  kDelete,      // removing a file
  kRename,      // putting a finished replacement over its name
  kStart,       // starting the command interpreter or a program
};

// The code for host error number `err` during `op`.
int hostErrorCode(HostOp op, int err);

// Raises hostErrorCode(op, err) with the caller's location.
[[noreturn]] void raiseHostError(HostOp op, int err, SourcePlace where = SourcePlace::here());

}  // namespace hexweld
