// The text of string arguments, in one place: how a string is written on the
// command line, and how its characters are shown after the call. Characters
// are bytes, one each.
#pragma once

#include <string>
#include <string_view>

namespace dbg {

// The characters of NAME$=TEXT: TEXT with or without a pair of double
// quotes around it.
std::string stringFromArgument(std::string_view written);

// A string as BASIC writes it: the characters 20-7E (but ") in double quotes,
// any other as CHR$(n), joined by " + "; "" for an empty string.
std::string basicStringLiteral(std::string_view characters);

}  // namespace dbg
