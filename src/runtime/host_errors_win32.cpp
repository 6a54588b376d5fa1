// Windows' error numbers (GetLastError) as DOS would have reported the same
// conditions.
#include <windows.h>

#include "runtime/errors.h"
#include "runtime/host_errors.h"

namespace hexweld {

namespace {

// Conditions that mean the same for every operation.
int commonCode(int err) {
  switch (err) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
      return kBadFileName;
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
      return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_FILE_TOO_LARGE:
      return kDiskFull;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return kDeviceIoError;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:  // a pipe that no one reads
      return kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_SEEK:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
    case ERROR_UNRECOGNIZED_MEDIA:
      return kDiskMediaError;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANT_ACCESS_FILE:  // a link where none may be followed
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_DIRECTORY:
      return kPathFileAccessError;
    case ERROR_PATH_NOT_FOUND:
      return kPathNotFound;
    default:
      return 0;
  }
}

}  // namespace

int hostErrorCode(HostOp op, int err) {
  const bool tooMany = err == ERROR_TOO_MANY_OPEN_FILES;
  switch (op) {
    case HostOp::kOpenInput:
      if (err == ERROR_FILE_NOT_FOUND || tooMany) return kFileNotFound;
      if (int c = commonCode(err)) return c;
      return kFileNotFound;
    case HostOp::kOpenOutput:
      if (err == ERROR_FILE_NOT_FOUND) return kPathNotFound;  // the folder to create in is missing
      if (tooMany) return kTooManyFiles;
      if (int c = commonCode(err)) return c;
      return kTooManyFiles;
    case HostOp::kRead:
      if (int c = commonCode(err)) return c;
      return kDeviceIoError;
    case HostOp::kWrite:
      if (int c = commonCode(err)) return c;
      return kDeviceIoError;
    case HostOp::kDelete:
      if (err == ERROR_FILE_NOT_FOUND) return kFileNotFound;
      if (int c = commonCode(err)) return c;
      return kPathFileAccessError;
    case HostOp::kRename:
      if (err == ERROR_FILE_NOT_FOUND) return kPathNotFound;
      if (int c = commonCode(err)) return c;
      return kPathFileAccessError;
    case HostOp::kStart:
      if (err == ERROR_NOT_ENOUGH_MEMORY || err == ERROR_OUTOFMEMORY ||
          err == ERROR_NO_SYSTEM_RESOURCES)
        return kOutOfMemory;
      return kIllegalFunctionCall;
  }
  return kDeviceIoError;
}

void raiseHostError(HostOp op, int err, SourcePlace where) {
  raiseError(hostErrorCode(op, err), where);
}

}  // namespace hexweld
