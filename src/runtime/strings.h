// String primitives with their exact edge rules. Strings are 8-bit, at most
// kMaxString characters; an operation that would make a longer one raises 5.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hexweld {

inline constexpr std::size_t kMaxString = 32767;

// Raises 5 when `s` is longer than kMaxString.
void checkLength(std::string_view s);

// `a` + `b`, raising 5 when the result would be too long.
std::string concat(std::string_view a, std::string_view b);

// Blanks are character 32 only; tabs are ordinary characters.
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);
std::string trim(std::string_view s);
// The part of `s` that trim(s) gives, without a copy.
std::string_view trimmedView(std::string_view s);

// Up to `len` characters from 1-based `start`; raises 5 when start < 1 or len < 0.
std::string mid(std::string_view s, long start, long len);
// The last `n` characters, or all of `s` when it is shorter; raises 5 when n < 0.
std::string right(std::string_view s, long n);
// 1-based position of the first `t` in `s`; 0 when none or `s` is empty.
long find(std::string_view s, std::string_view t);
// a-z become A-Z; nothing else changes.
std::string upper(std::string_view s);

}  // namespace hexweld
