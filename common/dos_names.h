// DOS names on a host whose file system tells letter case apart: a name is
// found exactly, else without regard to case (only A-Z and a-z change case).
// The look-up reads one open folder; each program maps what it finds to its
// own error codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosname {

// True when `a` and `b` differ at most in the case of ASCII letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// `name` with A-Z lowered: the spelling a file made for a DOS name takes.
std::string lowerCase(std::string_view name);

// An open host folder as the host names one: a descriptor on POSIX (which may
// be opened for search only), a handle on Windows.
using FolderHandle = std::intptr_t;

// What the folder holds for a name.
enum class Found : uint8_t {
  kExact,       // an entry spelled as asked
  kOtherCase,   // an entry that differs only in letter case
  kNone,        // no entry matches
  kUnreadable,  // no exact entry, and the folder cannot be listed
};

struct Lookup {
  Found found;
  std::string entry;  // the entry's own spelling for kExact and kOtherCase, else empty
};

// The entry of `folder` named `name` exactly, else the first in byte order
// that matches it without regard to case, so the choice does not depend on
// the order the folder lists them in. `name` is one component (no separator).
// Links are looked at, not followed.
Lookup findEntry(FolderHandle folder, std::string_view name);

// Every entry of `folder`, in the order it lists them, for a caller that
// looks up several names in one folder; none when it cannot be listed.
std::optional<std::vector<std::string>> listEntries(FolderHandle folder);

// findEntry's choice among `entries` (a listing of one folder): the entry
// spelled as `name`, else the first in byte order that differs only in case.
// Never kUnreadable.
Lookup chooseEntry(const std::vector<std::string>& entries, std::string_view name);

}  // namespace dosname
