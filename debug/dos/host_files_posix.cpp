// Host files under one folder on a POSIX system. Every name is resolved from
// a descriptor of the folder, one component after another, so that nothing
// checked once can be swapped afterwards for a way out: the folders of a name
// are opened with openat2 and RESOLVE_BENEATH (through syscall, as the C
// library may have no wrapper), or, where the kernel has no openat2, by a walk
// that opens each component with O_NOFOLLOW and follows a link only while it
// stays inside. The last component is then looked at and opened in the folder
// it lies in, never through a link. Each component is found exactly, else
// without regard to letter case (the first match in byte order).
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <deque>
#include <vector>

#include "common/dos_names.h"
#include "dos/host_files.h"

namespace dbg {
namespace {

// How many links one name may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

// One descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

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
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosWriteFault;
    default:
      return kDosAccessDenied;
  }
}

// The code for a folder of a name that cannot be opened: a folder that is not
// there is a path not found; one that would lead out is refused.
uint16_t folderCodeOf(int error) {
  if (error == ENOENT || error == ENOTDIR) return kDosPathNotFound;
  return codeOf(error);
}

[[noreturn]] void fail(int error) { throw FileError{codeOf(error)}; }

int openAtRetrying(int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Set once the kernel has answered that it has no openat2.
std::atomic<bool> noOpenat2{false};

// The folder `rel` (relative, "/" between components) below `root`, opened for
// search only by the kernel's own check; -1 with errno, ENOSYS where the
// kernel cannot check.
int openFolderByKernel(int root, const std::string& rel) {
  if (noOpenat2.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* path = rel.empty() ? "." : rel.c_str();
  // EAGAIN: a rename elsewhere raced with a ".." in the name; it is tried again.
  for (int tries = 0; tries < 64; ++tries) {
    const long fd = syscall(SYS_openat2, root, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR || errno == EAGAIN) continue;
    // Without openat2, or where a sandbox forbids it, the walk does the work.
    if (errno == ENOSYS) noOpenat2.store(true, std::memory_order_relaxed);
    if (errno == ENOSYS || errno == EPERM) errno = ENOSYS;
    return -1;
  }
  return -1;
}

// The same by walking: each component opened with O_NOFOLLOW from the folder
// before it; a link is read and its target walked in its place, and ".." goes
// back to the folder the walk came from, never above `root`. An absolute link
// leads out and is refused (EXDEV).
int openFolderByWalk(int root, const std::string& rel) {
  std::vector<Fd> entered;  // the folders entered below the root
  std::deque<std::string> todo;
  for (std::string& part : splitPath(rel)) todo.push_back(std::move(part));
  int links = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.front());
    todo.pop_front();
    const int here = entered.empty() ? root : entered.back().get();
    if (part == ".") continue;
    if (part == "..") {
      if (entered.empty()) {
        errno = EXDEV;
        return -1;
      }
      entered.pop_back();
      continue;
    }
    Fd next(openAtRetrying(here, part.c_str(), O_PATH | O_NOFOLLOW));
    if (next.get() < 0) return -1;
    struct stat st;
    if (fstat(next.get(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
      entered.push_back(std::move(next));
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      errno = ENOTDIR;
      return -1;
    }
    if (++links > kMaxLinks) {
      errno = ELOOP;
      return -1;
    }
    // The link read through its own descriptor: the one just checked.
    char target[PATH_MAX];
    const ssize_t n = readlinkat(next.get(), "", target, sizeof target);
    if (n <= 0) return -1;
    if (target[0] == '/') {
      errno = EXDEV;
      return -1;
    }
    std::vector<std::string> parts = splitPath(std::string_view(target, static_cast<size_t>(n)));
    todo.insert(todo.begin(), parts.begin(), parts.end());
  }
  if (!entered.empty()) return entered.back().release();
  return openAtRetrying(root, ".", O_PATH | O_DIRECTORY);
}

// Where a name's last component lies: the folder that holds it, opened, and
// its spelling there; `exists` with its status, `viaLink` when links led here.
struct Place {
  Fd folder;
  std::string leaf;
  bool exists = false;
  bool viaLink = false;
  struct stat st {};
};

class Resolution {
 public:
  Resolution(const std::string& root, FolderFiles::Resolver resolver)
      : walk_(resolver == FolderFiles::Resolver::kWalk) {
    root_ = Fd(openAtRetrying(AT_FDCWD, root.c_str(), O_PATH | O_DIRECTORY));
    if (root_.get() < 0) throw FileError{kDosPathNotFound};
  }

  // The folder `rel` below the root; raises FileError.
  Fd openFolder(const std::string& rel) const {
    int fd = -1;
    if (!walk_) fd = openFolderByKernel(root_.get(), rel);
    if (walk_ || (fd < 0 && errno == ENOSYS)) fd = openFolderByWalk(root_.get(), rel);
    if (fd < 0) throw FileError{folderCodeOf(errno)};
    return Fd(fd);
  }

  // The folders of `name` looked up in their host spelling, as a path below
  // the root; the last component's spelling in `leaf` (lower case for a new
  // file when `forCreate`).
  std::string folderOf(const DosName& name, bool forCreate, std::string& leaf) const {
    std::string rel;
    Fd folder = openFolder(rel);
    for (const std::string& part : name.folders) {
      const dosname::Lookup found = dosname::findEntry(folder.get(), part);
      if (found.entry.empty()) throw FileError{kDosPathNotFound};
      rel += rel.empty() ? found.entry : "/" + found.entry;
      folder = openFolder(rel);
    }
    const dosname::Lookup found = dosname::findEntry(folder.get(), name.leaf);
    if (!found.entry.empty()) {
      leaf = found.entry;
    } else {
      leaf = forCreate ? dosname::lowerCase(name.leaf) : name.leaf;
    }
    return rel;
  }

  // Where the last component really lies once the links it is are followed.
  Place place(std::string rel, std::string leaf) const {
    Place p;
    for (int links = 0;; ++links) {
      p.folder = openFolder(rel);
      p.leaf = leaf;
      if (fstatat(p.folder.get(), leaf.c_str(), &p.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) fail(errno);
        p.exists = false;
        return p;
      }
      p.exists = true;
      if (!S_ISLNK(p.st.st_mode)) return p;
      if (links == kMaxLinks) throw FileError{kDosAccessDenied};
      char target[PATH_MAX];
      const ssize_t n = readlinkat(p.folder.get(), leaf.c_str(), target, sizeof target);
      if (n <= 0) fail(n == 0 ? ENOENT : errno);
      const std::string_view to(target, static_cast<size_t>(n));
      const size_t slash = to.rfind('/');
      leaf = std::string(slash == std::string_view::npos ? to : to.substr(slash + 1));
      // A link out of the folder, or to a folder, is no file here.
      if (to.front() == '/' || leaf.empty() || leaf == "." || leaf == "..") {
        throw FileError{kDosAccessDenied};
      }
      if (slash != std::string_view::npos) {
        if (!rel.empty()) rel += '/';
        rel += to.substr(0, slash + 1);
      }
      p.viaLink = true;
    }
  }

 private:
  Fd root_;
  bool walk_;
};

bool readOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Refuses what a DOS program may not write: no ordinary file, read-only, or
// a file with other names that a write in place would change as well.
void checkWritable(const struct stat& st) {
  if (!S_ISREG(st.st_mode) || readOnly(st) || st.st_nlink > 1) throw FileError{kDosAccessDenied};
}

// Opens the last component in its folder, without following a link and
// without waiting (a FIFO with no writer would block an ordinary open); only
// an ordinary file is a file to a DOS program. `forWrite` checks it again on
// the descriptor, so a file swapped in meanwhile is checked too.
Fd openIn(const Place& p, int flags, bool forWrite, mode_t mode = 0666) {
  Fd fd(openAtRetrying(p.folder.get(), p.leaf.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                       mode));
  if (fd.get() < 0) fail(errno == ELOOP ? EACCES : errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw FileError{kDosAccessDenied};
  if (forWrite) checkWritable(st);
  const int status = fcntl(fd.get(), F_GETFL);
  if (status >= 0) fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

class PosixFile : public HostFile {
 public:
  explicit PosixFile(Fd fd) : fd_(std::move(fd)) {}

  size_t read(std::span<uint8_t> into) override {
    size_t done = 0;
    while (done < into.size()) {
      const ssize_t n = ::read(fd_.get(), into.data() + done, into.size() - done);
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
      const ssize_t n = ::write(fd_.get(), from.data() + done, from.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EBADF) throw FileError{kDosAccessDenied};
      if (n <= 0) break;  // the disk is full, or the file may grow no larger
      done += static_cast<size_t>(n);
    }
    return done;
  }

  uint32_t seek(int64_t offset, int whence) override {
    const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    const off_t at = lseek(fd_.get(), static_cast<off_t>(offset), how);
    if (at < 0) throw FileError{kDosInvalidFunction};
    return static_cast<uint32_t>(at);
  }

  void truncate() override {
    const off_t at = lseek(fd_.get(), 0, SEEK_CUR);
    if (at < 0 || ftruncate(fd_.get(), at) != 0) throw FileError{kDosAccessDenied};
  }

  int fd() const { return fd_.get(); }

 private:
  Fd fd_;
};

// A new file beside the old one, renamed over it by commit().
class BesideReplacement : public HostReplacement {
 public:
  BesideReplacement(Place place, Fd fd, std::string temp)
      : place_(std::move(place)), file_(std::move(fd)), temp_(std::move(temp)) {}
  ~BesideReplacement() override {
    if (!committed_) unlinkat(place_.folder.get(), temp_.c_str(), 0);
  }
  size_t write(std::span<const uint8_t> from) override { return file_.write(from); }
  void commit() override {
    if (renameat(place_.folder.get(), temp_.c_str(), place_.folder.get(), place_.leaf.c_str()) !=
        0) {
      fail(errno);
    }
    committed_ = true;
  }

 private:
  Place place_;
  PosixFile file_;
  std::string temp_;
  bool committed_ = false;
};

// The old file written over, where no file can be made beside it: cut to
// what was written at commit().
class InPlaceReplacement : public HostReplacement {
 public:
  explicit InPlaceReplacement(Fd fd) : file_(std::move(fd)) {}
  size_t write(std::span<const uint8_t> from) override {
    const size_t n = file_.write(from);
    written_ += n;
    return n;
  }
  void commit() override {
    if (ftruncate(file_.fd(), static_cast<off_t>(written_)) != 0) fail(errno);
  }

 private:
  PosixFile file_;
  uint64_t written_ = 0;
};

// A name for the file beside `leaf`: with its leading dot and two extensions
// it is no name DOS makes; O_EXCL keeps it from any file already there.
std::string besideName(const std::string& leaf, unsigned attempt) {
  return "." + leaf + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".new";
}

}  // namespace

void letFileSizeLimitFailWrites() { signal(SIGXFSZ, SIG_IGN); }

int outputFailedStatus() {
  struct rlimit limit;
  struct stat st;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<rlim_t>(st.st_size) >= limit.rlim_cur) {
    signal(SIGXFSZ, SIG_DFL);
    raise(SIGXFSZ);
  }
  return 1;
}

FolderFiles::FolderFiles(std::string root, Resolver resolver)
    : root_(std::move(root)), resolver_(resolver) {}

std::unique_ptr<HostFile> FolderFiles::open(std::string_view name, Access access, Reach reach) {
  const DosName dos = splitDosName(name, reach);
  const Resolution r(root_, resolver_);
  std::string leaf;
  const std::string rel = r.folderOf(dos, false, leaf);
  if (const DosDevice device = deviceOf(dos.leaf); device != DosDevice::kNone) {
    return deviceFile(device);
  }
  const Place p = r.place(rel, leaf);
  if (!p.exists) throw FileError{p.viaLink ? kDosAccessDenied : kDosFileNotFound};
  const bool write = access != Access::kRead;
  if (!S_ISREG(p.st.st_mode)) throw FileError{kDosAccessDenied};
  if (write) checkWritable(p.st);
  const int flags = access == Access::kRead    ? O_RDONLY
                    : access == Access::kWrite ? O_WRONLY
                                               : O_RDWR;
  return std::make_unique<PosixFile>(openIn(p, flags, write));
}

std::unique_ptr<HostFile> FolderFiles::create(std::string_view name, Reach reach) {
  const DosName dos = splitDosName(name, reach);
  const Resolution r(root_, resolver_);
  std::string leaf;
  const std::string rel = r.folderOf(dos, true, leaf);
  if (const DosDevice device = deviceOf(dos.leaf); device != DosDevice::kNone) {
    return deviceFile(device);
  }
  // A file that appears between the look and the creation is looked at again.
  for (int tries = 0; tries < 8; ++tries) {
    const Place p = r.place(rel, leaf);
    if (p.exists) {
      checkWritable(p.st);
      Fd fd = openIn(p, O_RDWR, true);
      if (ftruncate(fd.get(), 0) != 0) fail(errno);
      return std::make_unique<PosixFile>(std::move(fd));
    }
    if (p.viaLink) throw FileError{kDosAccessDenied};
    Fd fd(openAtRetrying(p.folder.get(), p.leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                         0666));
    if (fd.get() >= 0) return std::make_unique<PosixFile>(std::move(fd));
    if (errno != EEXIST) fail(errno);
  }
  throw FileError{kDosAccessDenied};
}

void FolderFiles::remove(std::string_view name, Reach reach) {
  const DosName dos = splitDosName(name, reach);
  const Resolution r(root_, resolver_);
  std::string leaf;
  const std::string rel = r.folderOf(dos, false, leaf);
  if (deviceOf(dos.leaf) != DosDevice::kNone) throw FileError{kDosAccessDenied};
  const Fd folder = r.openFolder(rel);
  struct stat st;
  if (fstatat(folder.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) fail(errno);
  if (!S_ISLNK(st.st_mode) && (!S_ISREG(st.st_mode) || readOnly(st))) {
    throw FileError{kDosAccessDenied};
  }
  if (unlinkat(folder.get(), leaf.c_str(), 0) != 0) fail(errno);
}

std::unique_ptr<HostReplacement> FolderFiles::replace(std::string_view name, Reach reach) {
  const DosName dos = splitDosName(name, reach);
  const Resolution r(root_, resolver_);
  std::string leaf;
  const std::string rel = r.folderOf(dos, true, leaf);
  if (const DosDevice device = deviceOf(dos.leaf); device != DosDevice::kNone) {
    return deviceReplacement(device);
  }
  Place p = r.place(rel, leaf);
  if (!p.exists && p.viaLink) throw FileError{kDosAccessDenied};
  if (p.exists && (!S_ISREG(p.st.st_mode) || readOnly(p.st))) throw FileError{kDosAccessDenied};
  // The new file takes the old one's permissions and, where this user may
  // give them, its owner and group.
  const mode_t mode = p.exists ? (p.st.st_mode & 0777) : 0666;
  int error = 0;
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    const std::string temp = besideName(p.leaf, attempt);
    Fd fd(
        openAtRetrying(p.folder.get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
    if (fd.get() >= 0) {
      if (p.exists) {
        if (fchown(fd.get(), p.st.st_uid, p.st.st_gid) != 0) {
          // Kept as this user's file: only root may give a file away.
        }
        fchmod(fd.get(), mode);
      }
      return std::make_unique<BesideReplacement>(std::move(p), std::move(fd), temp);
    }
    error = errno;
    if (error != EEXIST) break;
  }
  // A folder that takes no new file: the old file is written in place, and
  // only when no other name shares it.
  if (p.exists && (error == EACCES || error == EPERM)) {
    checkWritable(p.st);
    return std::make_unique<InPlaceReplacement>(openIn(p, O_WRONLY, true));
  }
  fail(error);
}

}  // namespace dbg
