#include "runtime/visible_text.h"

namespace hexweld {

namespace {

bool isPrintable(unsigned char c) { return c >= 32 && c < 127; }

}  // namespace

std::string visibleText(std::string_view s) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (isPrintable(c)) {
      out += ch;
    } else {
      out += '<';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
      out += '>';
    }
  }
  return out;
}

std::size_t visibleWidth(std::string_view s, std::size_t n) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < n && i < s.size(); ++i)
    width += isPrintable(static_cast<unsigned char>(s[i])) ? 1 : 4;
  return width;
}

}  // namespace hexweld
