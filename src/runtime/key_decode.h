// Turns the bytes a terminal sends for a key into the key as DOS reports it:
// one character, or NUL and a scan code for a cursor or function key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hexweld {

struct DecodedKey {
  std::string key;          // empty for a sequence that stands for no DOS key
  std::size_t used = 0;     // bytes of the input the key took
  bool incomplete = false;  // the bytes may be the start of a longer sequence
};

// Decodes the first key in `bytes` (not empty). With `final`, no more bytes
// will come, so an unfinished escape sequence is the Escape key alone.
DecodedKey decodeKey(std::string_view bytes, bool final);

}  // namespace hexweld
