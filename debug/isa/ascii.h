// Characters as DEBUG reads them: blanks are spaces and tabs, and only the
// letters A-Z and a-z change case.
#pragma once

namespace dbg {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace dbg
