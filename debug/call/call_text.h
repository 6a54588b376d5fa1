// The text of string arguments, in one place: how a string is written on the
// command line, and how its characters are shown after the call. Characters
// are bytes, one each; under a UTF-8 locale (kUtf8) the text is UTF-8 for the
// CP437 characters BASIC's strings hold.
#pragma once

#include <string>
#include <string_view>

#include "isa/parser.h"

namespace dbg {

// The characters of NAME$=TEXT: TEXT with or without a pair of double
// quotes around it. With kUtf8, TEXT that is valid UTF-8 gives the CP437
// bytes of its characters (other text its bytes as they stand); a character
// CP437 lacks is left out and named in `missing`.
std::string stringFromArgument(std::string_view written, TextCoding coding = TextCoding::kBytes,
                               char32_t* missing = nullptr);

// A string as BASIC writes it: the characters 20-7E (but ") in double quotes,
// any other as CHR$(n), joined by " + "; "" for an empty string. With kUtf8
// the characters 80-FF stand in the quotes too, as the UTF-8 of their CP437
// glyphs, so that the value reads back as an argument.
std::string basicStringLiteral(std::string_view characters, TextCoding coding = TextCoding::kBytes);

}  // namespace dbg
