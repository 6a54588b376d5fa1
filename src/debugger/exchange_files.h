// What the phases of a conversion hand each other: the four temporary files
// in the current folder and the channel each phase opens them on. Every phase
// reads its names and numbers from here, so they agree by construction.
#pragma once

#include <string_view>

namespace hexweld {

// The temporary files, in the order the clean-up deletes them.
inline constexpr std::string_view kHexFile = "whoops.tmp";
inline constexpr std::string_view kScriptFile = "$!temp!$.a2h";
inline constexpr std::string_view kListingFile = "!$temp$!.a2h";
inline constexpr std::string_view kInstructionFile = "hey!.tmp";

inline constexpr std::string_view kTempFiles[] = {kHexFile, kScriptFile, kListingFile,
                                                  kInstructionFile};

// The channels. The source and the destination never are open at once: the
// loader phase closes every channel before it opens the destination.
inline constexpr int kSourceChannel = 1;       // the source, opened by the driver
inline constexpr int kDestChannel = 1;         // the loader being written
inline constexpr int kHexChannel = 2;          // the hex file: written, then read back
inline constexpr int kScriptChannel = 3;       // the debugger script being written
inline constexpr int kListingChannel = 4;      // the debugger's listing
inline constexpr int kInstructionChannel = 5;  // the instruction lines cut from it

}  // namespace hexweld
