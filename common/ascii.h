// Characters as DOS programs read them: blanks are spaces and tabs, the letters
// are A-Z and a-z (only they change case), and hex digits are 0-9 and A-F in
// either case.
#pragma once

namespace ascii {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// The value of a hex digit (isHexDigit(c) must hold).
inline int hexValue(char c) { return isDigit(c) ? c - '0' : (c >= 'a' ? c - 'a' : c - 'A') + 10; }

}  // namespace ascii
