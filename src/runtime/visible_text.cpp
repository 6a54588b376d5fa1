#include "runtime/visible_text.h"

#include "common/text_locale.h"
#include "common/utf8.h"

namespace hexweld {

namespace {

bool isPrintable(unsigned char c) { return c >= 32 && c < 127; }

bool isHiddenCharacter(char32_t c) {
  return c < 0xA0 || c == 0xFEFF || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F);
}

// How many bytes at s[at] show as one character: 1 for printable ASCII, the
// length of a shown UTF-8 character, 0 for a byte shown as "<XX>".
std::size_t shownLength(std::string_view s, std::size_t at, TextView view) {
  const auto c = static_cast<unsigned char>(s[at]);
  if (isPrintable(c)) return 1;
  if (view != TextView::kUtf8 || c < 0x80) return 0;
  const utf8::Decoded d = utf8::decode(s, at);
  return d.length != 0 && !isHiddenCharacter(d.character) ? d.length : 0;
}

}  // namespace

TextView localeTextView() {
  static const TextView view = textlocale::isUtf8() ? TextView::kUtf8 : TextView::kBytes;
  return view;
}

std::string visibleText(std::string_view s, TextView view) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t n = shownLength(s, i, view)) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i++]);
    out += '<';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += '>';
  }
  return out;
}

std::size_t visibleWidth(std::string_view s, std::size_t n, TextView view) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < n && i < s.size();) {
    const std::size_t length = shownLength(s, i, view);
    width += length != 0 ? 1 : 4;
    i += length != 0 ? length : 1;
  }
  return width;
}

}  // namespace hexweld
