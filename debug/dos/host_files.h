// The host's files as a DOS program and the l and w commands see them: names
// in DOS spelling ("\" or "/" between folders, letter case looked up), reached
// only inside one folder (the current one) or below it. A name that would
// leave it (absolute, "..", a drive, a link pointing out, a folder swapped for
// such a link while the name is being resolved) is refused. The DOS device
// names stand for devices in every folder, in any case, with any extension:
// NUL discards what is written and reads as empty, CON is the console, and
// AUX, PRN, COM1-COM4 and LPT1-LPT3 are refused.
//
// Failures are raised as FileError carrying the DOS error code.
#pragma once

#include <cstdint>
#include <functional>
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
  // True for the console device CON, which the DOS and the session reach
  // through their own console: such an object reads and writes nothing.
  virtual bool isConsole() const { return false; }
};

// A file written beside the one it replaces, put in its place by commit():
// until then the old file stays as it was, and a replacement dropped without
// commit() leaves nothing behind.
class HostReplacement {
 public:
  virtual ~HostReplacement() = default;
  // Bytes written; fewer than asked when the disk is full.
  virtual size_t write(std::span<const uint8_t> from) = 0;
  // Puts the new file in place of the old one (raises FileError).
  virtual void commit() = 0;
  // True for the console device CON (see HostFile::isConsole).
  virtual bool isConsole() const { return false; }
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
  // Removes the name itself: a link, not what it points at.
  virtual void remove(std::string_view name, Reach reach) = 0;
  // A new file for `name`, for w: the old one, or the one a link inside the
  // folder points at, is replaced whole or not at all.
  virtual std::unique_ptr<HostReplacement> replace(std::string_view name, Reach reach) = 0;

  // All of an open file, for l: up to a megabyte and a block beyond it.
  static std::vector<uint8_t> readAll(HostFile& file);
};

// No files at all: every name is refused (access denied). For fuzzing and
// for sessions that must not touch the disk.
class NoHostFiles : public HostFiles {
 public:
  std::unique_ptr<HostFile> open(std::string_view, Access, Reach) override;
  std::unique_ptr<HostFile> create(std::string_view, Reach) override;
  void remove(std::string_view, Reach) override;
  std::unique_ptr<HostReplacement> replace(std::string_view, Reach) override;
};

// Makes a write past the file-size limit fail (and be reported) rather than
// end the process with a signal.
void letFileSizeLimitFailWrites();

// The exit status of a run whose own output could not be written: 1, except
// when the output is a file the file-size limit stopped. Then the process
// ends here by the limit's signal, as a program that does not ignore it
// would, so that whoever ran debug (hexweld) knows the output was cut.
int outputFailedStatus();

// What a DOS name's last component stands for when it is a device name: the
// part before any extension, in any case.
enum class DosDevice : uint8_t { kNone, kNul, kConsole, kRefused };
DosDevice deviceOf(std::string_view component);

// A DOS name taken apart: its folders and its last component, each in DOS
// spelling. splitDosName checks it for characters DOS refuses, empty, "." and
// ".." components and for the reach, and calls `checkPart` (when given) with
// each component and whether it is the last, for a platform's own refusals;
// each raises FileError.
struct DosName {
  std::vector<std::string> folders;
  std::string leaf;
};
DosName splitDosName(std::string_view name, HostFiles::Reach reach,
                     const std::function<void(const std::string&, bool)>& checkPart = {});
// The file a device name stands for: NUL reads as empty and takes every write,
// CON is the console; AUX, PRN and the ports are refused (access denied).
std::unique_ptr<HostFile> deviceFile(DosDevice device);
std::unique_ptr<HostReplacement> deviceReplacement(DosDevice device);

// The files of one host folder and its subfolders (host_files_posix.cpp).
// A file opened for writing must be an ordinary file with one name: a file
// without write permission is read-only (refused, even to root), and one with
// other hard links is never written in place. A FIFO or any other special
// file is refused without waiting for it.
class FolderFiles : public HostFiles {
 public:
  // How a name is kept below the folder: by the kernel's own check where it
  // has one (on Linux openat2 with RESOLVE_BENEATH), else by walking the name
  // one component at a time, following only links that stay inside. kWalk
  // takes the walk always, so it can be tested where the kernel check exists.
  enum class Resolver : uint8_t { kKernel, kWalk };

  // `root` is the folder names start from; "." is the current folder.
  explicit FolderFiles(std::string root = ".", Resolver resolver = Resolver::kKernel);
  std::unique_ptr<HostFile> open(std::string_view name, Access access, Reach reach) override;
  // Refuses an existing file that is read-only or has other hard links.
  std::unique_ptr<HostFile> create(std::string_view name, Reach reach) override;
  // Refuses a read-only file; a link is removed, not what it points at.
  void remove(std::string_view name, Reach reach) override;
  // Writes beside the old file; where the folder cannot take a file beside
  // it, writes in place a file that has no other hard links.
  std::unique_ptr<HostReplacement> replace(std::string_view name, Reach reach) override;

 private:
  std::string root_;
  Resolver resolver_;
};

}  // namespace dbg
