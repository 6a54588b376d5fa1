#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/host_errors.h"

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
  if (fd < 0) raiseHostError(HostOp::kOpenInput, refineMissing(path, errno));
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
      if (!S_ISDIR(st.st_mode) && unlink(path.c_str()) != 0)
        raiseHostError(HostOp::kOpenOutput, errno);
    }
    flags |= O_NOFOLLOW | O_EXCL;
  }
  int fd = openRetrying(path.c_str(), flags, 0666);
  if (fd < 0) raiseHostError(HostOp::kOpenOutput, errno);
  return fd;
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

Replacement openBeside(const std::string& path) {
  // The replacement goes beside the file a link stands for, so that the link
  // itself survives.
  std::string target = realTarget(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) raiseHostError(HostOp::kOpenOutput, EISDIR);
    refuseReadOnly(target, true);
    if (access(target.c_str(), W_OK) != 0) raiseHostError(HostOp::kOpenOutput, errno);
  } else if (errno != ENOENT) {
    raiseHostError(HostOp::kOpenOutput, errno);
  }
  std::string temp = parentOf(target) + "/." + baseOf(target) + ".hexweld-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) raiseHostError(HostOp::kOpenOutput, errno);
  return {fd, temp, target};
}

void commitBeside(const Replacement& r) {
  struct stat st;
  mode_t mode;
  if (stat(r.targetPath.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(r.fd, mode) != 0) raiseHostError(HostOp::kWrite, errno);
  if (fsync(r.fd) != 0 && errno != EINVAL) raiseHostError(HostOp::kWrite, errno);
  if (rename(r.tempPath.c_str(), r.targetPath.c_str()) != 0) raiseHostError(HostOp::kRename, errno);
}

void discardBeside(const Replacement& r) { unlink(r.tempPath.c_str()); }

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
    int err = refineMissing(path, errno);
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

void removeFile(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) raiseHostError(HostOp::kDelete, refineMissing(path, errno));
  if (S_ISDIR(st.st_mode)) raiseHostError(HostOp::kDelete, EISDIR);
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) raiseHostError(HostOp::kDelete, EACCES);
  if (unlink(path.c_str()) != 0) raiseHostError(HostOp::kDelete, refineMissing(path, errno));
}

}  // namespace hexweld::host
