// How a loader carries the routine: code lines that build asm$ from pairs of
// hexadecimal digits, each pair one byte. hexweld writes them; debug --call
// reads them back.
#pragma once

#include <string_view>

namespace loader {

// The first code line starts with this, each further one with kNextCodeLine;
// both go on with the digits and a closing double quote.
inline constexpr std::string_view kFirstCodeLine = "asm$ = \"";
inline constexpr std::string_view kNextCodeLine = "asm$ = asm$ + \"";

}  // namespace loader
