#include "dos/psp.h"

#include <array>

#include "common/ascii.h"

namespace dbg {
namespace {

// Characters that end a name or an extension.
bool endsName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || std::string_view(" .\"/\\[]:|<>+=;,").find(c) != std::string_view::npos;
}

// Reads up to field.size() characters of a name field; returns true when it
// held a wildcard.
bool readField(std::string_view text, size_t& pos, std::span<uint8_t> field, bool& any) {
  bool wildcard = false;
  size_t n = 0;
  while (pos < text.size() && !endsName(text[pos])) {
    const char c = text[pos++];
    if (n >= field.size()) continue;
    if (c == '*') {
      while (n < field.size()) field[n++] = '?';
      wildcard = true;
      continue;
    }
    if (c == '?') wildcard = true;
    field[n++] = static_cast<uint8_t>(ascii::upper(c));
  }
  any = n > 0;
  while (n < field.size()) field[n++] = ' ';
  return wildcard;
}

}  // namespace

uint8_t parseFileName(std::string_view text, size_t& pos, std::span<uint8_t, 12> fcb) {
  while (pos < text.size() && ascii::isBlank(text[pos])) ++pos;
  if (pos < text.size() && std::string_view(":.;,=+").find(text[pos]) != std::string_view::npos) {
    ++pos;
    while (pos < text.size() && ascii::isBlank(text[pos])) ++pos;
  }
  uint8_t result = 0;
  fcb[0] = 0;
  if (pos + 1 < text.size() && text[pos + 1] == ':') {
    const char letter = ascii::upper(text[pos]);
    if (letter >= 'A' && letter <= 'Z') {
      fcb[0] = static_cast<uint8_t>(letter - 'A' + 1);
      if (letter - 'A' >= kDriveCount) result = 0xFF;
      pos += 2;
    }
  }
  bool any = false;
  bool wildcard = readField(text, pos, fcb.subspan(1, 8), any);
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    wildcard = readField(text, pos, fcb.subspan(9, 3), any) || wildcard;
  } else {
    for (int i = 9; i < 12; ++i) fcb[static_cast<size_t>(i)] = ' ';
  }
  if (wildcard && result == 0) result = 1;
  return result;
}

uint16_t writeCommandTail(Memory& memory, uint16_t segment, std::string_view tail) {
  tail = tail.substr(0, std::min(tail.size(), kMaxTail));
  memory.write8(segment, 0x80, static_cast<uint8_t>(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) {
    memory.write8(segment, static_cast<uint16_t>(0x81 + i), static_cast<uint8_t>(tail[i]));
  }
  memory.write8(segment, static_cast<uint16_t>(0x81 + tail.size()), 0x0D);
  size_t pos = 0;
  std::array<uint8_t, 12> fcb;
  const uint8_t first = parseFileName(tail, pos, fcb);
  for (size_t i = 0; i < fcb.size(); ++i) {
    memory.write8(segment, static_cast<uint16_t>(0x5C + i), fcb[i]);
  }
  // DEBUG and COMMAND move past whatever follows the first name up to a
  // separator before they read the second.
  while (pos < tail.size() && !ascii::isBlank(tail[pos]) &&
         std::string_view(";=,/").find(tail[pos]) == std::string_view::npos) {
    ++pos;
  }
  const uint8_t second = parseFileName(tail, pos, fcb);
  for (size_t i = 0; i < fcb.size(); ++i) {
    memory.write8(segment, static_cast<uint16_t>(0x6C + i), fcb[i]);
  }
  return static_cast<uint16_t>(first | second << 8);
}

void writeProgramSegment(Memory& memory, uint16_t segment, uint16_t environment) {
  for (uint16_t i = 0; i < 0x5C; ++i) memory.write8(segment, i, 0);
  memory.write16(segment, 0x00, 0x20CD);  // INT 20
  memory.write16(segment, 0x02, kMemoryTop);
  // A far call to the CP/M-style entry, as DOS writes it.
  memory.write8(segment, 0x05, 0x9A);
  memory.write16(segment, 0x06, 0xFEF0);
  memory.write16(segment, 0x08, 0xF01D);
  // The terminate, Ctrl-C and critical-error vectors DOS restores at exit.
  for (uint16_t i = 0; i < 12; ++i) {
    memory.write8(segment, static_cast<uint16_t>(0x0A + i), memory.read8(0, 0x22 * 4 + i));
  }
  memory.write16(segment, 0x16, segment);  // the parent: itself
  // The handle table: standard input, output and error on the console (1),
  // AUX (0) and PRN (2); the other 15 unused.
  static constexpr uint8_t kHandles[] = {1, 1, 1, 0, 2};
  for (uint16_t i = 0; i < 20; ++i) {
    memory.write8(segment, static_cast<uint16_t>(0x18 + i), i < 5 ? kHandles[i] : 0xFF);
  }
  memory.write16(segment, 0x2C, environment);
  memory.write16(segment, 0x32, 20);
  memory.write16(segment, 0x34, 0x18);
  memory.write16(segment, 0x36, segment);
  memory.write8(segment, 0x50, 0xCD);  // INT 21, RETF
  memory.write8(segment, 0x51, 0x21);
  memory.write8(segment, 0x52, 0xCB);
}

void writeEnvironment(Memory& memory, uint16_t segment) {
  static constexpr std::string_view kText("COMSPEC=C:\\COMMAND.COM\0\0", 24);
  for (size_t i = 0; i < kText.size(); ++i) {
    memory.write8(segment, static_cast<uint16_t>(i), static_cast<uint8_t>(kText[i]));
  }
}

std::string firstFileName(std::string_view tail) {
  size_t pos = 0;
  auto delimiter = [](char c) { return c == ' ' || c == '\t' || c == ';' || c == '=' || c == ','; };
  while (pos < tail.size() && delimiter(tail[pos])) ++pos;
  size_t end = pos;
  while (end < tail.size() && !delimiter(tail[end]) && tail[end] != '/' && tail[end] != '\r') ++end;
  return std::string(tail.substr(pos, end - pos));
}

std::string extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t folder = name.find_last_of("\\/");
  if (dot == std::string_view::npos || (folder != std::string_view::npos && folder > dot)) {
    return std::string();
  }
  std::string ext(name.substr(dot + 1, 3));
  for (char& c : ext) c = ascii::upper(c);
  return ext;
}

}  // namespace dbg
