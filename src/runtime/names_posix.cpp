// DOS names on a case-sensitive file system: each component of a name is
// looked up exactly, else without regard to letter case.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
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

// What this run knows of the folders it has listed, by the path names are
// resolved in ("" for the current folder): every entry, and the folder's
// identity, so that a change made through another path to the same folder
// is seen. A folder is listed once, the first time a name in it is not found
// as spelled; the files the run makes and removes itself are entered and
// taken out as it does so, and everything is forgotten when the run gets its
// turn in the folder and after another program has run, since another run
// or that program may have changed any folder meanwhile.
struct KnownFolder {
  host::FileId id;
  std::vector<std::string> entries;
};

std::map<std::string, KnownFolder, std::less<>>& knownFolders() {
  static std::map<std::string, KnownFolder, std::less<>> folders;
  return folders;
}

// What a comparison of names learns of one: the path its links end in and
// the file there. A run compares its two names with each of its temporary
// files; kept until the run changes a folder or forgets the folders.
struct NameFacts {
  std::string real;
  std::optional<host::FileId> id;
};

std::map<std::string, NameFacts, std::less<>>& knownNames() {
  static std::map<std::string, NameFacts, std::less<>> names;
  return names;
}

long& listingCount() {
  static long count = 0;
  return count;
}

// The folder part of a resolved path, as resolveName spells the folder it
// looks in: "" for a name in the current folder, "/" for one in the root.
std::string_view folderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

// The known folders that `path` (a resolved path) is in.
std::vector<KnownFolder*> knownFoldersOf(std::string_view path) {
  auto& known = knownFolders();
  std::vector<KnownFolder*> found;
  if (known.empty()) return found;
  const std::string_view folder = folderOf(path);
  auto same = known.find(folder);
  // With one folder known and named as the path names it, no other can be
  // the same folder under another path.
  if (same != known.end() && known.size() == 1) {
    found.push_back(&same->second);
    return found;
  }
  struct stat st;
  if (stat(folder.empty() ? "." : std::string(folder).c_str(), &st) != 0) return found;
  const host::FileId id{static_cast<unsigned long long>(st.st_dev),
                        static_cast<unsigned long long>(st.st_ino)};
  for (auto& [name, entry] : known)
    if (entry.id == id) found.push_back(&entry);
  return found;
}

std::string_view lastOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The entry of folder `dir` ("" for the current one) that `name` stands for:
// the exact spelling, else the first in byte order that matches without regard
// to case; empty when none does or the folder cannot be listed. A known folder
// answers from what the run knows of it; otherwise the exact spelling is
// tried first without opening the folder, so a name spelled as it is found
// needs no listing, and a folder listed is known from then on.
std::string matchInFolder(const std::string& dir, std::string_view name) {
  auto& known = knownFolders();
  if (auto it = known.find(dir); it != known.end())
    return dosname::chooseEntry(it->second.entries, name).entry;
  struct stat st;
  const std::string exact = host::joinPath(dir, name);
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  int fd;
  do {
    fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::string();
  std::optional<std::vector<std::string>> entries = dosname::listEntries(fd);
  const bool identified = fstat(fd, &st) == 0;
  close(fd);
  if (!entries) return std::string();
  ++listingCount();
  std::string entry = dosname::chooseEntry(*entries, name).entry;
  if (identified) {
    known[dir] = {
        {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)},
        std::move(*entries)};
  }
  return entry;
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
  std::vector<std::string> parts = host::splitComponents(name);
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

void noteEntryMade(std::string_view path) {
  knownNames().clear();
  const std::string_view entry = lastOf(path);
  for (KnownFolder* folder : knownFoldersOf(path)) {
    if (std::find(folder->entries.begin(), folder->entries.end(), entry) == folder->entries.end())
      folder->entries.emplace_back(entry);
  }
}

void noteEntryRemoved(std::string_view path) {
  knownNames().clear();
  const std::string_view entry = lastOf(path);
  for (KnownFolder* folder : knownFoldersOf(path)) std::erase(folder->entries, entry);
}

void forgetFolders() {
  knownFolders().clear();
  knownNames().clear();
}

long folderListings() { return listingCount(); }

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

namespace {

// True when the run knows there is no entry at `path` (a resolved path): its
// folder is known and holds no entry spelled so.
bool knownAbsent(std::string_view path) {
  auto& known = knownFolders();
  auto it = known.find(folderOf(path));
  if (it == known.end()) return false;
  const std::vector<std::string>& entries = it->second.entries;
  return std::find(entries.begin(), entries.end(), lastOf(path)) == entries.end();
}

const NameFacts& factsOf(std::string_view name) {
  auto& known = knownNames();
  if (auto it = known.find(name); it != known.end()) return it->second;
  const std::string path = resolveName(name, true);
  NameFacts facts;
  if (knownAbsent(path)) {
    facts.real = path;  // no link there, and no file
  } else {
    facts.real = host::realTarget(path);
    facts.id = host::idOfPath(facts.real, Links::kFollow);
  }
  return known.emplace(std::string(name), std::move(facts)).first->second;
}

}  // namespace

bool sameFileName(std::string_view a, std::string_view b) {
  std::string pa, pb;
  std::optional<host::FileId> ia, ib;
  try {
    const NameFacts& fa = factsOf(a);
    pa = fa.real;
    ia = fa.id;
    const NameFacts& fb = factsOf(b);
    pb = fb.real;
    ib = fb.id;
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
  if (ia && ia == ib) return true;
  const auto [da, ba] = split(pa);
  const auto [db, bb] = split(pb);
  if (!dosname::equalIgnoringCase(ba, bb)) return false;
  struct stat sa, sb;
  if (stat(da.c_str(), &sa) != 0 || stat(db.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace hexweld
