// The look-up on Windows: the folder handle's entries listed through the
// handle itself (GetFileInformationByHandleEx), so no path is involved that
// could lead elsewhere. Names are in the ANSI code page, as the programs'
// other file calls take them.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/dos_names.h"

namespace dosname {
namespace {

std::string narrow(const wchar_t* name, size_t chars) {
  const int n =
      WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(chars), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(chars), s.data(), n, nullptr, nullptr);
  return s;
}

// Lists the folder open on `folder` from its start, each entry to `see`;
// false when it cannot be listed.
template <typename See>
bool listAll(HANDLE folder, See&& see) {
  alignas(8) unsigned char buffer[16384];
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer))
      return GetLastError() == ERROR_NO_MORE_FILES;
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
      const std::string name = narrow(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (name != "." && name != "..") see(name);
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
}

}  // namespace

Lookup findEntry(FolderHandle folder, std::string_view name) {
  std::optional<std::vector<std::string>> entries = listEntries(folder);
  if (!entries) return {Found::kUnreadable, {}};
  return chooseEntry(*entries, name);
}

std::optional<std::vector<std::string>> listEntries(FolderHandle folder) {
  std::vector<std::string> entries;
  if (!listAll(reinterpret_cast<HANDLE>(folder),
               [&](const std::string& entry) { entries.push_back(entry); }))
    return std::nullopt;
  return entries;
}

}  // namespace dosname
