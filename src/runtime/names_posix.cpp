// DOS names on a case-sensitive file system: each component of a name is
// looked up exactly, else without regard to letter case.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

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

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lowerAscii(c);
  return r;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool entryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that matches `name` without regard to case; the first in
// byte order when several do, so the choice does not depend on the listing.
std::string caseInsensitiveMatch(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string();
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (!equalIgnoringCase(entry, name)) continue;
    if (best.empty() || entry < best) best = std::string(entry);
  }
  closedir(d);
  return best;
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
  if (entryExists(joinPath(dir, name))) return std::string(name);
  return caseInsensitiveMatch(dir, name);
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
    if (part != "." && part != ".." && !entryExists(join(path, part))) {
      std::string match = caseInsensitiveMatch(path, part);
      if (!match.empty()) {
        chosen = match;
      } else if (last && forCreate) {
        chosen = lower(part);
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
  if (!equalIgnoringCase(ba, bb)) return false;
  struct stat sa, sb;
  if (stat(da.c_str(), &sa) != 0 || stat(db.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace hexweld
