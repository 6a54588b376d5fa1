#include "runtime/errors.h"

namespace hexweld {

namespace {

struct ErrorEntry {
  int code;
  std::string_view text;
};

constexpr ErrorEntry kErrorTable[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOutOfMemory, "Out of memory"},
    {kOutOfStringSpace, "Out of string space"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

// The last component of a source path, so the location does not depend on
// where the tree was checked out.
std::string_view baseName(const char* path) {
  std::string_view p(path);
  auto slash = p.find_last_of('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

}  // namespace

ErrorLocation locationOf(const SourcePlace& where) {
  // FNV-1a of the file's base name gives the segment; the line is the offset.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : baseName(where.file)) {
    hash ^= c;
    hash *= 16777619u;
  }
  return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
          static_cast<std::uint16_t>(where.line)};
}

void raiseError(int code, SourcePlace where) {
  ErrorLocation at = locationOf(where);
  throw RuntimeError{code, at.segment, at.offset};
}

std::string_view errorText(int code) {
  for (const auto& e : kErrorTable)
    if (e.code == code) return e.text;
  return "Unprintable error";
}

}  // namespace hexweld
