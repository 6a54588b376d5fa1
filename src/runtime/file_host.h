// The host's file services under the channels. Every function raises the
// table's code for a host failure (see host_errors.h). Paths are host paths,
// already resolved from DOS names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/files.h"

namespace hexweld::host {

// Identifies a file independently of its name.
struct FileId {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileId&) const = default;
};

// An existing file, open for reading. Refuses folders.
int openRead(const std::string& path);
// A file emptied or created for writing.
int openWrite(const std::string& path, Links links);

// A fresh file beside the real target of `path` (links followed), for a
// replacement that is renamed over the target on commit. Where the file
// system allows it the file has no name until the commit. A target that is
// no regular file (a device, a pipe) is opened and written in place instead;
// a socket is refused (75), a pipe without a reader fails at once. Left-over
// replacements of the target from runs that were killed are removed first.
struct Replacement {
  int fd = -1;
  std::string tempPath;  // empty while the file has no name
  std::string targetPath;
  bool inPlace = false;  // the target itself is written
  bool unnamed = false;  // made without a name
};
Replacement openBeside(const std::string& path);
// Gives the replacement the target's permission bits, owner and group (or the
// default bits for a new file), names it beside the target if it has no name
// yet, and renames it over the target. Nothing to do for an in-place target.
void commitBeside(Replacement& r);
// Removes an uncommitted replacement; failures are ignored.
void discardBeside(const Replacement& r);

// Reads up to `size` bytes; 0 at the end of the file.
std::size_t readSome(int fd, char* buffer, std::size_t size);
void writeAll(int fd, std::string_view bytes);
void closeFile(int fd);

FileId idOf(int fd);
// The file a path names (links followed, or the link itself with kRefuse);
// none when nothing is there. Never raises.
std::optional<FileId> idOfPath(const std::string& path, Links links);

// True when `path` is a symbolic link. Never raises.
bool isLink(const std::string& path);

// The path a chain of links at `path` ends in; `path` itself when it is no link.
std::string realTarget(const std::string& path);

// Length of the file at `path`, none when there is no such file.
std::optional<long long> lengthOf(const std::string& path);
// Whether a read-only file is refused (75) or removed like any other.
enum class ReadOnly { kRefuse, kRemove };
// Removes the file (a link itself, never its target). 53 when missing, 75 for
// a folder, and for a read-only file unless ReadOnly::kRemove.
void removeFile(const std::string& path, ReadOnly readOnly = ReadOnly::kRefuse);

}  // namespace hexweld::host
