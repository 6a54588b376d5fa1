// Lookups in host folders shared by name resolution and program search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hexweld::host {

// The entry of folder `dir` ("" for the current one) named `name` exactly, else
// the first in byte order that matches it without regard to letter case;
// empty when none does.
std::string findInFolder(const std::string& dir, std::string_view name);

// The components of a name without a leading separator, split at "\\" and
// "/". Raises 64 for an empty component ("A\\\\B", a trailing separator).
std::vector<std::string> splitComponents(std::string_view name);

// `dir` and `name` joined with one "/".
std::string joinPath(const std::string& dir, std::string_view name);

// The run's own changes to its folders, told by the file services so that
// the folders listed for name look-ups stay as they are on disk without
// being listed again: an entry made or removed at a resolved `path`.
void noteEntryMade(std::string_view path);
void noteEntryRemoved(std::string_view path);
// Drops everything known of folders: another program has run and may have
// changed them.
void forgetFolders();
// How many folder listings the run has made so far.
long folderListings();

}  // namespace hexweld::host
