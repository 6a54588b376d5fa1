// The four temporary files of a run, in the current folder, in the order the
// clean-up deletes them.
#pragma once

#include <string_view>

namespace hexweld {

inline constexpr std::string_view kHexFile = "whoops.tmp";
inline constexpr std::string_view kScriptFile = "$!temp!$.a2h";
inline constexpr std::string_view kListingFile = "!$temp$!.a2h";
inline constexpr std::string_view kInstructionFile = "hey!.tmp";

inline constexpr std::string_view kTempFiles[] = {kHexFile, kScriptFile, kListingFile,
                                                  kInstructionFile};

}  // namespace hexweld
