#include <cerrno>

#include "runtime/errors.h"
#include "runtime/host_errors.h"

namespace hexweld {

namespace {

// Conditions that mean the same for every operation.
int commonCode(int err) {
  switch (err) {
    case ENOMEM:
      return kOutOfMemory;
    case ENAMETOOLONG:
      return kBadFileName;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDiskNotReady;
    case EMEDIUMTYPE:  // a medium the drive cannot read
    case EUCLEAN:      // a damaged file system
      return kDiskMediaError;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:  // a link where none may be followed
      return kPathFileAccessError;
    case ENOTDIR:
      return kPathNotFound;
    default:
      return 0;
  }
}

}  // namespace

int hostErrorCode(HostOp op, int err) {
  switch (op) {
    case HostOp::kOpenInput:
      if (err == ENOENT) return kFileNotFound;
      if (err == EMFILE || err == ENFILE) return kFileNotFound;
      if (int c = commonCode(err)) return c;
      return kFileNotFound;
    case HostOp::kOpenOutput:
      if (err == ENOENT) return kPathNotFound;  // the folder to create in is missing
      if (err == EMFILE || err == ENFILE) return kTooManyFiles;
      if (int c = commonCode(err)) return c;
      return kTooManyFiles;
    case HostOp::kRead:
      if (err == EISDIR) return kPathFileAccessError;
      if (int c = commonCode(err)) return c;
      return kDeviceIoError;
    case HostOp::kWrite:
      if (int c = commonCode(err)) return c;
      return kDeviceIoError;
    case HostOp::kDelete:
      if (err == ENOENT) return kFileNotFound;
      if (int c = commonCode(err)) return c;
      return kPathFileAccessError;
    case HostOp::kRename:
      if (err == ENOENT) return kPathNotFound;
      if (int c = commonCode(err)) return c;
      return kPathFileAccessError;
    case HostOp::kStart:
      if (err == ENOMEM || err == EAGAIN) return kOutOfMemory;
      return kIllegalFunctionCall;
  }
  return kDeviceIoError;
}

void raiseHostError(HostOp op, int err, SourcePlace where) {
  raiseError(hostErrorCode(op, err), where);
}

}  // namespace hexweld
