// Host files under one folder on a POSIX system. Each component of a DOS name
// is looked up exactly, else without regard to letter case (the first match in
// byte order); where the name's existing part really lies is checked with
// realpath, so a link cannot lead out of the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/dos_names.h"
#include "dos/host_files.h"

namespace dbg {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that `name` stands for; empty when none does.
std::string findEntry(const std::string& dir, const std::string& name) {
  int fd;
  do {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::string();
  dosname::Lookup found = dosname::findEntry(fd, name);
  close(fd);
  return std::move(found.entry);
}

std::string realPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return std::string();
  return buffer;
}

bool inside(const std::string& path, const std::string& root) {
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         (root == "/" || path[root.size()] == '/');
}

uint16_t codeOf(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    default:
      return kDosAccessDenied;
  }
}

class PosixFile : public HostFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  size_t read(std::span<uint8_t> into) override {
    size_t done = 0;
    while (done < into.size()) {
      const ssize_t n = ::read(fd_, into.data() + done, into.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw FileError{errno == EBADF ? kDosAccessDenied : kDosReadFault};
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  size_t write(std::span<const uint8_t> from) override {
    size_t done = 0;
    while (done < from.size()) {
      const ssize_t n = ::write(fd_, from.data() + done, from.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EBADF) throw FileError{kDosAccessDenied};
      if (n <= 0) break;  // the disk is full
      done += static_cast<size_t>(n);
    }
    return done;
  }

  uint32_t seek(int64_t offset, int whence) override {
    const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    const off_t at = lseek(fd_, static_cast<off_t>(offset), how);
    if (at < 0) throw FileError{kDosInvalidFunction};
    return static_cast<uint32_t>(at);
  }

  void truncate() override {
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ftruncate(fd_, at) != 0) throw FileError{kDosAccessDenied};
  }

 private:
  int fd_;
};

// Opens a checked path; only plain files are files to a DOS program.
std::unique_ptr<HostFile> openPath(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw FileError{codeOf(errno)};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw FileError{kDosAccessDenied};
  }
  return std::make_unique<PosixFile>(fd);
}

}  // namespace

FolderFiles::FolderFiles(std::string root) : root_(std::move(root)) {}

std::string FolderFiles::hostPath(std::string_view name, Reach reach, bool forCreate) const {
  if (name.empty()) throw FileError{kDosFileNotFound};
  if (name.front() == '\\' || name.front() == '/') throw FileError{kDosAccessDenied};
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (c == '\\' || c == '/') {
      parts.emplace_back();
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    // A drive ("C:") names another place; the rest cannot stand in a DOS name.
    if (c == ':') throw FileError{kDosAccessDenied};
    if (u < 32 || u == 127 || std::string_view("\"+,;<=>[]|*?").find(c) != std::string_view::npos) {
      throw FileError{kDosPathNotFound};
    }
    parts.back() += c;
  }
  if (reach == Reach::kFolder && parts.size() > 1) throw FileError{kDosAccessDenied};
  std::string path = root_;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part.empty()) throw FileError{last ? kDosFileNotFound : kDosPathNotFound};
    if (part == "." || part == "..") throw FileError{kDosAccessDenied};
    std::string entry = findEntry(path, part);
    if (entry.empty()) {
      if (!last) throw FileError{kDosPathNotFound};
      entry = forCreate ? dosname::lowerCase(part) : part;
    }
    path += "/" + entry;
    if (!last) {
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw FileError{kDosPathNotFound};
    }
  }
  // Where the name really leads must lie inside the folder.
  const std::string root = realPath(root_);
  if (root.empty()) throw FileError{kDosPathNotFound};
  if (exists(path)) {
    const std::string real = realPath(path);
    if (real.empty() || !inside(real, root)) throw FileError{kDosAccessDenied};
    return real;
  }
  const std::string parent = realPath(path.substr(0, path.rfind('/')));
  if (parent.empty()) throw FileError{kDosPathNotFound};
  if (parent != root && !inside(parent, root)) throw FileError{kDosAccessDenied};
  return parent + path.substr(path.rfind('/'));
}

std::unique_ptr<HostFile> FolderFiles::open(std::string_view name, Access access, Reach reach) {
  const int flags = access == Access::kRead    ? O_RDONLY
                    : access == Access::kWrite ? O_WRONLY
                                               : O_RDWR;
  return openPath(hostPath(name, reach, false), flags);
}

std::unique_ptr<HostFile> FolderFiles::create(std::string_view name, Reach reach) {
  return openPath(hostPath(name, reach, true), O_RDWR | O_CREAT | O_TRUNC);
}

void FolderFiles::remove(std::string_view name, Reach reach) {
  const std::string path = hostPath(name, reach, false);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) throw FileError{codeOf(errno)};
  if (!S_ISREG(st.st_mode)) throw FileError{kDosAccessDenied};
  if (unlink(path.c_str()) != 0) throw FileError{codeOf(errno)};
}

}  // namespace dbg
