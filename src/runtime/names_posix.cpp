// DOS names on a case-sensitive file system: each component of a name is
// looked up exactly, else without regard to letter case.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "common/dos_names.h"
#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/files.h"
#include "runtime/names.h"
#include "runtime/names_host.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isForbidden(unsigned char c) {
  if (c < 32 || c == 127) return true;
  static constexpr std::string_view kForbidden = "\"+,:;<=>[]|*?";
  return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// The entry of folder `dir` ("" for the current one) that `name` stands for:
// the exact spelling, else the first in byte order that matches without regard
// to case; empty when none does or the folder cannot be opened. The exact
// spelling is tried first without opening the folder, so a name spelled as it
// is found needs no descriptor.
std::string matchInFolder(const std::string& dir, std::string_view name) {
  struct stat st;
  const std::string exact = host::joinPath(dir, name);
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  int fd;
  do {
    fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::string();
  dosname::Lookup found = dosname::findEntry(fd, name);
  close(fd);
  return std::move(found.entry);
}

std::string join(const std::string& dir, std::string_view name) {
  return host::joinPath(dir, name);
}

// Splits a checked name into its components; `absolute` when it starts at the root.
std::vector<std::string> splitName(std::string_view name, bool& absolute) {
  if (name.empty()) raiseError(kBadFileNameOrNumber);
  for (unsigned char c : name)
    if (isForbidden(c)) raiseError(kBadFileName);
  absolute = isSeparator(name.front());
  if (absolute) name.remove_prefix(1);
  std::vector<std::string> parts;
  std::string current;
  for (char c : name) {
    if (isSeparator(c)) {
      // An empty component ("A\\B", a trailing separator) is a malformed path.
      if (current.empty()) raiseError(kBadFileName);
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (current.empty()) raiseError(kBadFileName);
  parts.push_back(std::move(current));
  return parts;
}

}  // namespace

namespace host {

std::string joinPath(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

std::string findInFolder(const std::string& dir, std::string_view name) {
  return matchInFolder(dir, name);
}

}  // namespace host

std::string resolveName(std::string_view name, bool forCreate) {
  checkLength(name);
  bool absolute = false;
  std::vector<std::string> parts = splitName(name, absolute);
  std::string path = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string chosen = part;
    if (part != "." && part != "..") {
      std::string match = matchInFolder(path, part);
      if (!match.empty()) {
        chosen = std::move(match);
      } else if (last && forCreate) {
        chosen = dosname::lowerCase(part);
      }
    }
    path = join(path, chosen);
  }
  return path;
}

bool sameFileName(std::string_view a, std::string_view b) {
  std::string pa, pb;
  try {
    pa = host::realTarget(resolveName(a, true));
    pb = host::realTarget(resolveName(b, true));
  } catch (const RuntimeError&) {
    return false;
  }
  // The folder and the last component of a path; a name in the root folder
  // keeps its "/" as the folder.
  auto split = [](const std::string& p) -> std::pair<std::string, std::string> {
    auto slash = p.find_last_of('/');
    if (slash == std::string::npos) return {".", p};
    return {p.substr(0, slash == 0 ? 1 : slash), p.substr(slash + 1)};
  };
  auto ia = host::idOfPath(pa, Links::kFollow);
  if (ia && ia == host::idOfPath(pb, Links::kFollow)) return true;
  const auto [da, ba] = split(pa);
  const auto [db, bb] = split(pb);
  if (!dosname::equalIgnoringCase(ba, bb)) return false;
  struct stat sa, sb;
  if (stat(da.c_str(), &sa) != 0 || stat(db.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace hexweld
