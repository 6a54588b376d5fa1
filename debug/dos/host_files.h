// The host's files as a DOS program and the l and w commands see them: names
// in DOS spelling ("\" or "/" between folders, letter case looked up), reached
// only inside one folder (the current one) or below it. A name that would
// leave it (absolute, "..", a drive, a link pointing out) is refused.
//
// Failures are raised as FileError carrying the DOS error code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dbg {

// DOS error codes, as INT 21 gives them back in AX.
enum DosError : uint16_t {
  kDosInvalidFunction = 0x01,
  kDosFileNotFound = 0x02,
  kDosPathNotFound = 0x03,
  kDosTooManyFiles = 0x04,
  kDosAccessDenied = 0x05,
  kDosInvalidHandle = 0x06,
  kDosNoMemory = 0x08,
  kDosBadBlock = 0x09,
  kDosInvalidAccess = 0x0C,
  kDosWriteFault = 0x1D,
  kDosReadFault = 0x1E,
};

struct FileError {
  uint16_t code;
};

// One open host file.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Bytes read (0 at the end of the file).
  virtual size_t read(std::span<uint8_t> into) = 0;
  // Bytes written; fewer than asked when the disk is full.
  virtual size_t write(std::span<const uint8_t> from) = 0;
  // whence 0 from the start, 1 from the position, 2 from the end; returns the
  // new position. A position before the start is refused.
  virtual uint32_t seek(int64_t offset, int whence) = 0;
  // Cuts the file at the position.
  virtual void truncate() = 0;
};

class HostFiles {
 public:
  // How far a name may reach: the folder itself, or its subfolders too.
  enum class Reach : uint8_t { kFolder, kBelow };
  enum class Access : uint8_t { kRead, kWrite, kReadWrite };

  virtual ~HostFiles() = default;
  virtual std::unique_ptr<HostFile> open(std::string_view name, Access access, Reach reach) = 0;
  // Creates the file or empties an existing one; opened for reading and writing.
  virtual std::unique_ptr<HostFile> create(std::string_view name, Reach reach) = 0;
  virtual void remove(std::string_view name, Reach reach) = 0;

  // The whole file, for l.
  std::vector<uint8_t> readAll(std::string_view name);
};

// No files at all: every name is refused (access denied). For fuzzing and
// for sessions that must not touch the disk.
class NoHostFiles : public HostFiles {
 public:
  std::unique_ptr<HostFile> open(std::string_view, Access, Reach) override;
  std::unique_ptr<HostFile> create(std::string_view, Reach) override;
  void remove(std::string_view, Reach) override;
};

// The files of one host folder and its subfolders (host_files_posix.cpp).
class FolderFiles : public HostFiles {
 public:
  // `root` is the folder names start from; "." is the current folder.
  explicit FolderFiles(std::string root = ".");
  std::unique_ptr<HostFile> open(std::string_view name, Access access, Reach reach) override;
  std::unique_ptr<HostFile> create(std::string_view name, Reach reach) override;
  void remove(std::string_view name, Reach reach) override;

  // The host path `name` stands for, checked against the folder (raises
  // FileError); `forCreate` lower-cases a last component that matches nothing.
  std::string hostPath(std::string_view name, Reach reach, bool forCreate) const;

 private:
  std::string root_;
};

}  // namespace dbg
