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
// replacement that is renamed over the target on commit.
struct Replacement {
  int fd = -1;
  std::string tempPath;
  std::string targetPath;
};
Replacement openBeside(const std::string& path);
// Gives the replacement the target's permission bits (or the default ones for
// a new file) and renames it over the target.
void commitBeside(const Replacement& r);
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

// The path a chain of links at `path` ends in; `path` itself when it is no link.
std::string realTarget(const std::string& path);

// Length of the file at `path`, none when there is no such file.
std::optional<long long> lengthOf(const std::string& path);
// Removes the file (a link itself, never its target). 53 when missing, 75 for
// a read-only file or a folder.
void removeFile(const std::string& path);

}  // namespace hexweld::host
