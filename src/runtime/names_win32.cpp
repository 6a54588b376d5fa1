// DOS names on Windows: the file system already looks names up without
// regard to letter case, so a name keeps its spelling; "\" and "/" separate
// folders and a drive letter may lead, as DOS took them.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/files.h"
#include "runtime/names.h"
#include "runtime/names_host.h"
#include "runtime/strings.h"
#include "runtime/win32_host.h"

namespace hexweld {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isForbidden(unsigned char c) {
  if (c < 32 || c == 127) return true;
  static constexpr std::string_view kForbidden = "\"+,:;<=>[]|*?";
  return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CompareStringOrdinal(host::wide(a).c_str(), -1, host::wide(b).c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}

bool entryExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The path's folder and last component; "." for a name without a folder.
std::pair<std::string, std::string> splitLast(const std::string& p) {
  auto slash = p.find_last_of("\\/");
  if (slash == std::string::npos) {
    if (p.size() >= 2 && p[1] == ':') return {p.substr(0, 2), p.substr(2)};
    return {".", p};
  }
  return {slash == 0 || (slash == 2 && p[1] == ':') ? p.substr(0, slash + 1) : p.substr(0, slash),
          p.substr(slash + 1)};
}

}  // namespace

namespace host {

std::string joinPath(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (isSeparator(dir.back()) || (dir.size() == 2 && dir[1] == ':')) return dir + std::string(name);
  return dir + "\\" + std::string(name);
}

std::string findInFolder(const std::string& dir, std::string_view name) {
  // The entry's own spelling, which the system finds in any letter case.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(joinPath(dir, name).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::string();
  FindClose(search);
  return found.cFileName;
}

// Windows looks names up itself and this layer lists no folders, so there is
// nothing learnt of a folder that a change could make stale.
void noteEntryMade(std::string_view) {}
void noteEntryRemoved(std::string_view) {}
void forgetFolders() {}
long folderListings() { return 0; }

}  // namespace host

std::string resolveName(std::string_view name, bool forCreate) {
  checkLength(name);
  if (name.empty()) raiseError(kBadFileNameOrNumber);
  std::string path;
  // A drive letter: "C:NAME" in that drive's current folder, "C:\NAME" at its root.
  if (name.size() >= 2 && name[1] == ':' && isLetter(name[0])) {
    path = std::string(name.substr(0, 2));
    name.remove_prefix(2);
    if (name.empty()) raiseError(kBadFileName);
  }
  for (unsigned char c : name)
    if (isForbidden(c)) raiseError(kBadFileName);
  if (isSeparator(name.front())) {
    path += '\\';
    name.remove_prefix(1);
  }
  std::vector<std::string> parts = host::splitComponents(name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    const bool last = i + 1 == parts.size();
    if (last && forCreate && part != "." && part != ".." &&
        !entryExists(host::joinPath(path, part)))
      for (char& c : part) c = lowerAscii(c);
    path = host::joinPath(path, part);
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
  auto ia = host::idOfPath(pa, Links::kFollow);
  if (ia && ia == host::idOfPath(pb, Links::kFollow)) return true;
  const auto [da, ba] = splitLast(pa);
  const auto [db, bb] = splitLast(pb);
  if (!equalIgnoringCase(ba, bb)) return false;
  auto fa = host::idOfPath(da, Links::kFollow);
  return fa && fa == host::idOfPath(db, Links::kFollow);
}

}  // namespace hexweld
