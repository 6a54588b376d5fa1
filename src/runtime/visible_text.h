// Text shown to the user with every byte visible.
#pragma once

#include <string>
#include <string_view>

namespace hexweld {

// `s` with each byte outside printable ASCII (32 to 126) written as "<XX>",
// its value in two upper-case hexadecimal digits: a tab is "<09>", a UTF-8
// byte-order mark "<EF><BB><BF>".
std::string visibleText(std::string_view s);

// The width of visibleText(s.substr(0, n)): where a column of `s` lands in it.
std::size_t visibleWidth(std::string_view s, std::size_t n);

}  // namespace hexweld
