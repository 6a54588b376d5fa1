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
#include <optional>
#include <string>
#include <vector>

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

// Lists `fd` from the start with getdents64, each entry to `see`; false when
// it cannot be listed.
template <typename See>
bool listAll(int fd, See&& see) {
  if (lseek(fd, 0, SEEK_SET) < 0) return false;
  alignas(dirent64) char buffer[8192];
  for (;;) {
    const ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      see(std::string_view(e->d_name));
      at += e->d_reclen;
    }
  }
}

// Lists the folder `dirfd` stands for: the descriptor itself when it can be
// read (its position put back after), else one opened afresh, after
// `restart` has dropped what the first try saw.
template <typename See, typename Restart>
bool listFolder(int dirfd, See&& see, Restart&& restart) {
  const off_t position = lseek(dirfd, 0, SEEK_CUR);
  if (position >= 0) {
    const bool listed = listAll(dirfd, see);
    lseek(dirfd, position, SEEK_SET);
    if (listed) return true;
    restart();
  }
  int listfd;
  do {
    listfd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (listfd < 0 && errno == EINTR);
  if (listfd < 0) return false;
  const bool listed = listAll(listfd, see);
  close(listfd);
  return listed;
}

}  // namespace

Lookup findEntry(FolderHandle folder, std::string_view name) {
  const int dirfd = static_cast<int>(folder);
  const std::string wanted(name);
  struct stat st;
  if (!wanted.empty() && fstatat(dirfd, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return {Found::kExact, wanted};
  Matcher matcher(name);
  // A readable descriptor that was partly read is listed from the start.
  if (!listFolder(
          dirfd, [&](std::string_view entry) { matcher.see(entry); }, [] {}))
    return {Found::kUnreadable, {}};
  std::string best = matcher.take();
  if (best.empty()) return {Found::kNone, {}};
  const Found found = best == wanted ? Found::kExact : Found::kOtherCase;
  return {found, std::move(best)};
}

std::optional<std::vector<std::string>> listEntries(FolderHandle folder) {
  std::vector<std::string> entries;
  if (!listFolder(
          static_cast<int>(folder), [&](std::string_view entry) { entries.emplace_back(entry); },
          [&] { entries.clear(); }))
    return std::nullopt;
  return entries;
}

}  // namespace dosname
