// The look-up on POSIX: fstatat for the exact spelling, then one pass over the
// folder's entries. A readable descriptor is listed itself (from the start, its
// position put back after), so the look-up needs no second descriptor; one
// opened for search only (O_PATH) is listed through a descriptor opened afresh.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "common/dos_names.h"

namespace dosname {
namespace {

// Keeps in `best` the first entry in byte order that matches `name`.
class Matcher {
 public:
  explicit Matcher(std::string_view name) : name_(name) {}
  void see(std::string_view entry) {
    if (equalIgnoringCase(entry, name_) && (best_.empty() || entry < best_)) best_ = entry;
  }
  std::string take() { return std::move(best_); }

 private:
  std::string_view name_;
  std::string best_;
};

// Lists `fd` from the start with getdents64; false when it cannot be listed.
bool listAll(int fd, Matcher& matcher) {
  if (lseek(fd, 0, SEEK_SET) < 0) return false;
  alignas(dirent64) char buffer[8192];
  for (;;) {
    const ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      matcher.see(e->d_name);
      at += e->d_reclen;
    }
  }
}

}  // namespace

Lookup findEntry(FolderHandle folder, std::string_view name) {
  const int dirfd = static_cast<int>(folder);
  const std::string wanted(name);
  struct stat st;
  if (!wanted.empty() && fstatat(dirfd, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return {Found::kExact, wanted};
  Matcher matcher(name);
  const off_t position = lseek(dirfd, 0, SEEK_CUR);
  bool listed = false;
  if (position >= 0) {
    listed = listAll(dirfd, matcher);
    lseek(dirfd, position, SEEK_SET);
  }
  if (!listed) {
    int listfd;
    do {
      listfd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (listfd < 0 && errno == EINTR);
    if (listfd < 0) return {Found::kUnreadable, {}};
    listed = listAll(listfd, matcher);
    close(listfd);
    if (!listed) return {Found::kUnreadable, {}};
  }
  std::string best = matcher.take();
  if (best.empty()) return {Found::kNone, {}};
  const Found found = best == wanted ? Found::kExact : Found::kOtherCase;
  return {found, std::move(best)};
}

}  // namespace dosname
