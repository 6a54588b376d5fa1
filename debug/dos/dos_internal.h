// What the DOS's source files share.
#pragma once

#include <string>

#include "dos/dos.h"
#include "isa/hex_text.h"

namespace dbg {

// The numbers the DOS serves, each with an entry in its segment.
inline constexpr uint8_t kServed[] = {0x00, 0x10, 0x16, 0x20, 0x21};

inline uint8_t regAH(const Registers& r) { return static_cast<uint8_t>(r.r[kRegAX] >> 8); }
inline uint8_t regAL(const Registers& r) { return static_cast<uint8_t>(r.r[kRegAX]); }
inline void setAL(Registers& r, uint8_t v) { r.setReg8(0, v); }

// The host's local date and time.
DosClock hostClock();

// A call that fails sets CF and gives the error code in AX; one that works clears CF.
inline void succeed(Registers& r) { r.setFlag(kFlagCF, false); }
inline void fail(Registers& r, uint16_t code) {
  r.r[kRegAX] = code;
  r.setFlag(kFlagCF, true);
}

inline std::string hex2(unsigned v) {
  std::string text;
  appendHex2(text, v);
  return text;
}

}  // namespace dbg
