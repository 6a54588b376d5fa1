// A SEGMENT:OFFSET address as the commands take and show it, and the segment
// debug starts in.
#pragma once

#include <cstdint>

namespace dbg {

// The segment every segment register holds at start-up, before a program is
// loaded: where "a", "u" and "d" work until an address names another.
inline constexpr uint16_t kStartSegment = 0x0B3C;

struct Address {
  uint16_t segment = kStartSegment;
  uint16_t offset = 0;
};

}  // namespace dbg
