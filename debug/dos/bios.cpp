// The BIOS calls the DOS layer serves: INT 10 function 0E writes a character
// on the terminal; INT 16 functions 00 and 01 read the keyboard.
#include "dos/dos_internal.h"

namespace dbg {

namespace {

using namespace std::string_view_literals;

// The scan code a US keyboard sends with an ASCII character (0 when none).
uint8_t scanCode(uint8_t c) {
  static constexpr std::string_view kRows[] = {
      "\x1b"
      "1234567890-=\x08\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./"sv,
      "\x1b"
      "!@#$%^&*()_+\x08\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?"sv};
  if (c == ' ') return 0x39;
  if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) c = static_cast<uint8_t>(c + 'a' - 1);
  if (c == 0) return 0;
  for (std::string_view row : kRows) {
    const size_t at = row.find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<uint8_t>(at + 1);
  }
  return 0;
}

}  // namespace

InterruptAction Dos::video(Cpu& cpu) {
  Registers& r = cpu.regs();
  if (regAH(r) != 0x0E) return notProvided(0x10, regAH(r));
  show(regAL(r), Controls::kBios);
  return InterruptAction::kHandled;
}

InterruptAction Dos::keyboard(Cpu& cpu) {
  Registers& r = cpu.regs();
  const uint8_t function = regAH(r);
  if (function == 0x00) {
    uint8_t key;
    if (!readKey(key, false)) return inputEnded(0x16, function);
    r.r[kRegAX] = static_cast<uint16_t>(scanCode(key) << 8 | key);
    return InterruptAction::kHandled;
  }
  if (function == 0x01) {
    const std::optional<uint8_t> next = peekKey();
    const bool waiting = next.has_value();
    if (waiting) {
      const uint8_t key = *next;
      r.r[kRegAX] = static_cast<uint16_t>(scanCode(key) << 8 | key);
    }
    r.setFlag(kFlagZF, !waiting);
    return InterruptAction::kHandled;
  }
  return notProvided(0x16, function);
}

}  // namespace dbg
