// Lookups in host folders shared by name resolution and program search.
#pragma once

#include <string>
#include <string_view>

namespace hexweld::host {

// The entry of folder `dir` ("" for the current one) named `name` exactly, else
// the first in byte order that matches it without regard to letter case;
// empty when none does.
std::string findInFolder(const std::string& dir, std::string_view name);

// `dir` and `name` joined with one "/".
std::string joinPath(const std::string& dir, std::string_view name);

}  // namespace hexweld::host
