// DOS file names on a case-sensitive file system.
#pragma once

#include <string>
#include <string_view>

namespace hexweld {

// The host path a DOS-style name stands for: "\" and "/" separate components,
// each looked up exactly, else case-insensitively; a component that matches
// nothing keeps its spelling except that, for `forCreate`, the last one is
// lower-cased. Raises 64 for a name with forbidden characters, 52 when empty.
std::string resolveName(std::string_view name, bool forCreate);

// True when the two names stand for the same file: after any links are
// followed, the same existing file, or the same folder and a last component
// equal without regard to letter case. False when either name is refused.
bool sameFileName(std::string_view a, std::string_view b);

}  // namespace hexweld
