// Text shown to the user with every byte visible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hexweld {

// How a message shows text: every byte outside printable ASCII (32 to 126)
// as "<XX>" (kBytes); or, under a UTF-8 locale (kUtf8), also the characters
// of valid UTF-8 from U+00A0 up as themselves. Invisible characters that
// change how a line reads are never shown as themselves: the C1 controls
// (U+0080 to U+009F), the byte-order mark U+FEFF, and the format characters
// that change direction or join or break words (U+061C, U+200B to U+200F,
// U+2028 to U+202E, U+2060 to U+206F).
enum class TextView : uint8_t { kBytes, kUtf8 };

// kUtf8 when the locale of this run's environment is UTF-8 (asked once).
TextView localeTextView();

// `s` as a message shows it: a byte shown as "<XX>" has its value in two
// upper-case hexadecimal digits: a tab is "<09>", a UTF-8 byte-order mark
// "<EF><BB><BF>".
std::string visibleText(std::string_view s, TextView view = TextView::kBytes);

// The width of visibleText(s.substr(0, n)) in characters: where a byte
// column of `s` lands in it.
std::size_t visibleWidth(std::string_view s, std::size_t n, TextView view = TextView::kBytes);

}  // namespace hexweld
