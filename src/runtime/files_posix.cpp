#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/host_errors.h"
#include "runtime/names_host.h"
#include "runtime/signals.h"

namespace hexweld::host {

namespace {

std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing name is a missing file only when its folder exists; otherwise it
// is a missing path, reported as the host reports a non-folder in the path.
int refineMissing(const std::string& path, int err) {
  if (err != ENOENT) return err;
  struct stat st;
  if (stat(parentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ENOTDIR;
  return err;
}

// What an open of `path` that failed with `err` means: a socket cannot be
// opened as a file at all, which DOS reports as an access error.
int refineOpen(const std::string& path, int err) {
  struct stat st;
  if (err == ENXIO && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return EACCES;
  return refineMissing(path, err);
}

// A file without write permission is what DOS calls read-only: it is refused
// for writing even where the host would let this user write it.
void refuseReadOnly(const std::string& path, bool follow) {
  struct stat st;
  int rc = follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (rc == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    raiseHostError(HostOp::kOpenOutput, EACCES);
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  for (;;) {
    int fd = open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

int openRead(const std::string& path) {
  // Non-blocking, so that a pipe with no writer cannot hang the open.
  int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) raiseHostError(HostOp::kOpenInput, refineOpen(path, errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    raiseHostError(HostOp::kOpenInput, err);
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    raiseHostError(HostOp::kOpenInput, EISDIR);
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int openWrite(const std::string& path, Links links) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  refuseReadOnly(path, links == Links::kFollow);
  if (links == Links::kRefuse) {
    // A left-over file under this name is replaced, never written in place:
    // it may be a hard link to a file elsewhere, or a pipe that would block.
    // Only a file made here and now is written.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) raiseHostError(HostOp::kOpenOutput, ELOOP);
      if (!S_ISDIR(st.st_mode)) {
        if (unlink(path.c_str()) != 0) raiseHostError(HostOp::kOpenOutput, errno);
        noteEntryRemoved(path);
      }
    }
    flags |= O_NOFOLLOW | O_EXCL;
  }
  int fd = openRetrying(path.c_str(), flags, 0666);
  if (fd < 0) raiseHostError(HostOp::kOpenOutput, errno);
  // A file made through a link may stand in any folder.
  if (links == Links::kRefuse) {
    noteEntryMade(path);
  } else {
    forgetFolders();
  }
  if (links == Links::kRefuse) {
    // A file made here is the program's own: its owner can read, write and
    // delete it whatever the umask says.
    struct stat st;
    if (fstat(fd, &st) == 0 && (st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
      fchmod(fd, (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
  }
  return fd;
}

bool isLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string realTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    if (hops == 40) raiseHostError(HostOp::kOpenOutput, ELOOP);
    char buf[PATH_MAX];
    ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
    if (n <= 0) raiseHostError(HostOp::kOpenOutput, n < 0 ? errno : ENOENT);
    std::string link(buf, static_cast<std::size_t>(n));
    target = link.front() == '/' ? link : parentOf(target) + "/" + link;
  }
}

namespace {

constexpr std::string_view kBesideMark = ".hexweld-";
constexpr std::size_t kBesideSuffix = 6;

// The name a replacement of `target` takes beside it: "." + the target's
// name + ".hexweld-" + six characters. Only that pattern is ever removed as a
// left-over.
std::string besideName(const std::string& target) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kBesideSuffix];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    unsigned long long seed = static_cast<unsigned long long>(getpid()) * 1000003u ^
                              static_cast<unsigned long long>(std::time(nullptr));
    for (unsigned char& r : random) r = static_cast<unsigned char>(seed >>= 5);
  }
  std::string name = parentOf(target) + "/." + baseOf(target) + std::string(kBesideMark);
  for (unsigned char r : random) name += kChars[r % (sizeof kChars - 1)];
  return name;
}

bool isBesideNameOf(std::string_view entry, const std::string& base) {
  const std::size_t lead = 1 + base.size() + kBesideMark.size();
  return entry.size() == lead + kBesideSuffix && entry.front() == '.' &&
         entry.substr(1, base.size()) == base &&
         entry.substr(1 + base.size(), kBesideMark.size()) == kBesideMark;
}

// Removes replacements of `target` that a run ended by force left behind. A
// replacement being written holds a lock on its file as long as its run
// lives, so only a file nobody holds is removed.
void removeLeftOvers(const std::string& target) {
  const std::string dir = parentOf(target);
  const std::string base = baseOf(target);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> found;
  while (dirent* e = readdir(d))
    if (isBesideNameOf(e->d_name, base)) found.push_back(dir + "/" + e->d_name);
  closedir(d);
  for (const std::string& path : found) {
    int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        unlink(path.c_str()) == 0)
      noteEntryRemoved(path);
    close(fd);
  }
}

// Opens a destination that is no regular file (a device, a pipe) where it
// is, as writing to it does: never waiting for a pipe's reader.
int openInPlace(const std::string& target, const struct stat& st) {
  if (S_ISSOCK(st.st_mode)) raiseHostError(HostOp::kOpenOutput, EACCES);
  int fd = openRetrying(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) raiseHostError(HostOp::kOpenOutput, errno);
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Gives the unnamed file open on `fd` the name `path`; 0 or the error.
int linkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  int err = errno;
  // Without /proc, only a privileged process can name the file.
  if (err == ENOENT && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return err;
}

}  // namespace

Replacement openBeside(const std::string& path) {
  // The replacement goes beside the file a link stands for, so that the link
  // itself survives.
  std::string target = realTarget(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) raiseHostError(HostOp::kOpenOutput, EISDIR);
    // Only a regular file is replaced: renaming over a device or a pipe
    // would put a file where the system expects the node.
    if (!S_ISREG(st.st_mode)) return {openInPlace(target, st), std::string(), target, true, false};
    refuseReadOnly(target, true);
    if (access(target.c_str(), W_OK) != 0) raiseHostError(HostOp::kOpenOutput, errno);
  } else if (errno != ENOENT) {
    raiseHostError(HostOp::kOpenOutput, errno);
  }
  removeLeftOvers(target);
  // A file without a name until it is complete, where the file system makes
  // one; a named one otherwise.
  Replacement r{-1, std::string(), target, false, true};
  r.fd = openRetrying(parentOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (r.fd < 0) {
    r.unnamed = false;
    r.tempPath = parentOf(target) + "/." + baseOf(target) + std::string(kBesideMark) + "XXXXXX";
    r.fd = mkostemp(r.tempPath.data(), O_CLOEXEC);
    if (r.fd < 0) raiseHostError(HostOp::kOpenOutput, errno);
    noteEntryMade(r.tempPath);
    noteHalfWritten(r.tempPath);
  }
  // Held until the process ends: the mark of a replacement still being made.
  flock(r.fd, LOCK_EX | LOCK_NB);
  return r;
}

void commitBeside(Replacement& r) {
  if (r.inPlace) return;
  struct stat st;
  mode_t mode;
  const bool targetExists = stat(r.targetPath.c_str(), &st) == 0;
  if (targetExists) {
    mode = st.st_mode & 07777;
    // The replacement keeps the old file's owner and group where this user
    // may give them (always as root); ownership goes first, as a change of
    // owner clears the set-user-ID bits.
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) &&
        fchown(r.fd, st.st_uid, st.st_gid) != 0 && geteuid() == 0)
      raiseHostError(HostOp::kWrite, errno);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(r.fd, mode) != 0) raiseHostError(HostOp::kWrite, errno);
  if (fsync(r.fd) != 0 && errno != EINVAL) raiseHostError(HostOp::kWrite, errno);
  if (r.unnamed) {
    // A new destination takes the complete file's first name at once, in one
    // step that leaves nothing behind; an existing one is replaced by a name
    // beside it and a rename.
    if (!targetExists && linkUnnamed(r.fd, r.targetPath) == 0) {
      noteEntryMade(r.targetPath);
      return;
    }
    for (int attempt = 0;; ++attempt) {
      r.tempPath = besideName(r.targetPath);
      noteHalfWritten(r.tempPath);
      const int err = linkUnnamed(r.fd, r.tempPath);
      if (err == 0) {
        noteEntryMade(r.tempPath);
        break;
      }
      noteHalfWritten(std::string());
      r.tempPath.clear();
      if (err != EEXIST || attempt == 20) raiseHostError(HostOp::kRename, err);
    }
  }
  if (rename(r.tempPath.c_str(), r.targetPath.c_str()) != 0) raiseHostError(HostOp::kRename, errno);
  noteEntryRemoved(r.tempPath);
  noteEntryMade(r.targetPath);
  noteHalfWritten(std::string());
  r.tempPath.clear();
}

void discardBeside(const Replacement& r) {
  if (!r.tempPath.empty() && unlink(r.tempPath.c_str()) == 0) noteEntryRemoved(r.tempPath);
  noteHalfWritten(std::string());
}

std::size_t readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) raiseHostError(HostOp::kRead, errno);
  }
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseHostError(HostOp::kWrite, errno);
    if (n == 0) raiseHostError(HostOp::kWrite, ENOSPC);  // a write that did not complete
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void closeFile(int fd) {
  // Linux releases the descriptor even when close reports an error, so it is
  // never retried.
  if (close(fd) != 0 && errno != EINTR) raiseHostError(HostOp::kWrite, errno);
}

FileId idOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) raiseHostError(HostOp::kRead, errno);
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

std::optional<FileId> idOfPath(const std::string& path, Links links) {
  struct stat st;
  int rc = links == Links::kFollow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (rc != 0) return std::nullopt;
  return FileId{static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
}

std::optional<long long> lengthOf(const std::string& path) {
  int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int err = refineOpen(path, errno);
    if (err == ENOENT) return std::nullopt;
    raiseHostError(HostOp::kOpenInput, err);
  }
  struct stat st;
  int rc = fstat(fd, &st);
  int err = errno;
  close(fd);
  if (rc != 0) raiseHostError(HostOp::kOpenInput, err);
  if (S_ISDIR(st.st_mode)) raiseHostError(HostOp::kOpenInput, EISDIR);
  return static_cast<long long>(st.st_size);
}

void removeFile(const std::string& path, ReadOnly readOnly) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) raiseHostError(HostOp::kDelete, refineMissing(path, errno));
  if (S_ISDIR(st.st_mode)) raiseHostError(HostOp::kDelete, EISDIR);
  if (readOnly == ReadOnly::kRefuse && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    raiseHostError(HostOp::kDelete, EACCES);
  if (unlink(path.c_str()) != 0) raiseHostError(HostOp::kDelete, refineMissing(path, errno));
  noteEntryRemoved(path);
}

}  // namespace hexweld::host
