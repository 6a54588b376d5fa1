// Reads a QuickBASIC loader the way the BASIC system runs it: the string
// literals of the asm$ lines are joined in order, then every pair of digits
// becomes one byte as CHR$(VAL("&H" + pair)) makes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

// The joined digit string of a loader. Throws std::runtime_error naming the
// line when the text is not a loader of the expected shape (the fixed lines
// around the code lines, CR LF line ends).
std::string loaderDigits(const std::string& text);

// VAL("&H" + piece) for a piece of one or two characters: hex digits are taken
// up to the first other character (blanks are skipped, as VAL does); no digit
// gives 0.
uint8_t valHex(std::string_view piece);

// The bytes the loader's FOR loop builds from the digit string: one byte per
// pair, and one for a last single digit.
std::vector<uint8_t> digitsToBytes(std::string_view digits);

// True when every character is a hexadecimal digit.
bool allHexDigits(std::string_view digits);

}  // namespace emu
