#include "runtime/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "runtime/errors.h"

namespace hexweld {
namespace {

TEST(HostErrors, EachHostFailureGetsTheCodeDosWouldReport) {
  struct Case {
    HostOp op;
    int err;
    int want;
    const char* what;
  };
  const Case cases[] = {
      {HostOp::kOpenInput, ENOENT, kFileNotFound, "missing file"},
      {HostOp::kOpenInput, ENOTDIR, kPathNotFound, "missing folder"},
      {HostOp::kOpenInput, EACCES, kPathFileAccessError, "unreadable file"},
      {HostOp::kOpenInput, EISDIR, kPathFileAccessError, "a folder"},
      {HostOp::kOpenInput, EMFILE, kFileNotFound, "too many files, reading"},
      {HostOp::kOpenInput, ENFILE, kFileNotFound, "system file table full, reading"},
      {HostOp::kOpenInput, ENAMETOOLONG, kBadFileName, "name too long"},
      {HostOp::kOpenInput, ENOMEM, kOutOfMemory, "no memory"},
      {HostOp::kOpenInput, EIO, kDeviceIoError, "device failure"},
      {HostOp::kOpenInput, ENXIO, kDiskNotReady, "no device"},
      {HostOp::kOpenInput, EOVERFLOW, kFileNotFound, "other open failure"},
      {HostOp::kOpenOutput, ENOENT, kPathNotFound, "folder to create in missing"},
      {HostOp::kOpenOutput, ENOTDIR, kPathNotFound, "a file in the path"},
      {HostOp::kOpenOutput, EACCES, kPathFileAccessError, "read-only file"},
      {HostOp::kOpenOutput, EPERM, kPathFileAccessError, "not permitted"},
      {HostOp::kOpenOutput, EISDIR, kPathFileAccessError, "a folder"},
      {HostOp::kOpenOutput, ELOOP, kPathFileAccessError, "a refused link"},
      {HostOp::kOpenOutput, EROFS, kPermissionDenied, "read-only file system"},
      {HostOp::kOpenOutput, ETXTBSY, kPermissionDenied, "busy program file"},
      {HostOp::kOpenOutput, ENOSPC, kDiskFull, "no room for the entry"},
      {HostOp::kOpenOutput, EDQUOT, kDiskFull, "quota"},
      {HostOp::kOpenOutput, EMFILE, kTooManyFiles, "too many files, writing"},
      {HostOp::kOpenOutput, EOVERFLOW, kTooManyFiles, "other create failure"},
      {HostOp::kRead, EIO, kDeviceIoError, "read failure"},
      {HostOp::kRead, ENOMEDIUM, kDiskNotReady, "no medium"},
      {HostOp::kRead, EMEDIUMTYPE, kDiskMediaError, "unreadable medium"},
      {HostOp::kRead, EUCLEAN, kDiskMediaError, "damaged file system"},
      {HostOp::kRead, EISDIR, kPathFileAccessError, "reading a folder"},
      {HostOp::kRead, EINVAL, kDeviceIoError, "other read failure"},
      {HostOp::kWrite, ENOSPC, kDiskFull, "disk full"},
      {HostOp::kWrite, EDQUOT, kDiskFull, "quota"},
      {HostOp::kWrite, EFBIG, kDiskFull, "file too large"},
      {HostOp::kWrite, EIO, kDeviceIoError, "write failure"},
      {HostOp::kWrite, EPIPE, kDeviceIoError, "other write failure"},
      {HostOp::kDelete, ENOENT, kFileNotFound, "no such file"},
      {HostOp::kDelete, ENOTDIR, kPathNotFound, "missing folder"},
      {HostOp::kDelete, EACCES, kPathFileAccessError, "read-only"},
      {HostOp::kDelete, EISDIR, kPathFileAccessError, "a folder"},
      {HostOp::kDelete, EROFS, kPermissionDenied, "read-only file system"},
      {HostOp::kDelete, EBUSY, kPermissionDenied, "in use"},
      {HostOp::kRename, ENOENT, kPathNotFound, "folder gone"},
      {HostOp::kRename, EACCES, kPathFileAccessError, "refused"},
      {HostOp::kRename, ENOSPC, kDiskFull, "no room"},
      {HostOp::kRename, EXDEV, kPathFileAccessError, "other rename failure"},
      {HostOp::kStart, ENOMEM, kOutOfMemory, "no memory to start"},
      {HostOp::kStart, EAGAIN, kOutOfMemory, "no process slot"},
      {HostOp::kStart, ENOENT, kIllegalFunctionCall, "no interpreter"},
      {HostOp::kStart, EACCES, kIllegalFunctionCall, "not executable"},
      {HostOp::kStart, ENOEXEC, kIllegalFunctionCall, "not a program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hostErrorCode(c.op, c.err), c.want);
  }
}

TEST(HostErrors, RaiseCarriesTheMappedCodeAndTheCallersLocation) {
  int line = 0;
  try {
    line = __LINE__ + 1;
    raiseHostError(HostOp::kOpenInput, ENOENT);
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kFileNotFound);
    EXPECT_EQ(e.offset, line);
    return;
  }
  FAIL() << "no error";
}

}  // namespace
}  // namespace hexweld
