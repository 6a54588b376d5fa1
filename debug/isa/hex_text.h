// Hex text as DEBUG writes it: upper-case digits, two for a byte, four for a
// word, and an address as SSSS:OOOO.
#pragma once

#include <string>

namespace dbg {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

inline void appendHex2(std::string& out, unsigned value) {
  const char digits[2] = {kHexDigits[(value >> 4) & 15], kHexDigits[value & 15]};
  out.append(digits, 2);
}

inline void appendHex4(std::string& out, unsigned value) {
  const char digits[4] = {kHexDigits[(value >> 12) & 15], kHexDigits[(value >> 8) & 15],
                          kHexDigits[(value >> 4) & 15], kHexDigits[value & 15]};
  out.append(digits, 4);
}

inline void appendAddress(std::string& out, unsigned segment, unsigned offset) {
  appendHex4(out, segment);
  out += ':';
  appendHex4(out, offset);
}

}  // namespace dbg
