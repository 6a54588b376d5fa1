// The product: a QuickBASIC program that carries the machine code as a string
// of hexadecimal digits, turns it into bytes and calls them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hexweld {

// The code lines: "asm$ = " and a quotation mark, then further lines
// beginning "asm$ = asm$ + " and a quotation mark, 70 digits to a line, each
// closed by a quotation mark. A line ends after each pair that ends at a
// multiple of 70, so a string that fills its last line gets an empty line after it.
std::vector<std::string> codeLines(std::string_view hex);

// Every line of the loader, without line ends.
std::vector<std::string> loaderLines(std::string_view hex);

// Asks whether to overwrite `destName` and takes keys from `nextKey` until one
// is Y or N in either case; other keys (and "no key yet") are ignored and not
// echoed. Prints the answer and returns true for Y.
bool confirmOverwrite(std::string_view destName, const std::function<std::string()>& nextKey);

// The loader phase: closes every channel, asks before replacing a destination
// with contents, reads the hex string and only then replaces the destination,
// by a complete loader or not at all. Returns false when the user said no.
bool writeLoader(std::string_view destName);

}  // namespace hexweld
