// Upper-case hexadecimal text of a byte or a word, as the listings show it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hextext {

inline std::string hex2(std::uint32_t value) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
  return buf;
}

inline std::string hex4(std::uint32_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", value & 0xFFFF);
  return buf;
}

// The value of a hexadecimal digit of either case; -1 for any other character.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace hextext
