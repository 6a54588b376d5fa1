#include "runtime/key_decode.h"

namespace hexweld {

namespace {

constexpr char kEsc = 27;

std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// The scan code of a cursor key by the final letter of its sequence.
int letterScan(char c) {
  switch (c) {
    case 'A':
      return 72;  // up
    case 'B':
      return 80;  // down
    case 'C':
      return 77;  // right
    case 'D':
      return 75;  // left
    case 'H':
      return 71;  // home
    case 'F':
      return 79;  // end
    case 'P':
      return 59;  // F1
    case 'Q':
      return 60;  // F2
    case 'R':
      return 61;  // F3
    case 'S':
      return 62;  // F4
    default:
      return 0;
  }
}

// The scan code of a key sent as ESC [ number ~.
int numberScan(int n) {
  switch (n) {
    case 1:
    case 7:
      return 71;  // home
    case 2:
      return 82;  // insert
    case 3:
      return 83;  // delete
    case 4:
    case 8:
      return 79;  // end
    case 5:
      return 73;  // page up
    case 6:
      return 81;  // page down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return 59 + (n - 11);  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return 64 + (n - 17);  // F6-F10
    case 23:
      return 133;  // F11
    case 24:
      return 134;  // F12
    default:
      return 0;
  }
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, bool final) {
  if (bytes.front() != kEsc) return {std::string(1, bytes.front()), 1, false};
  DecodedKey escapeAlone{std::string(1, kEsc), 1, false};
  if (bytes.size() == 1) return final ? escapeAlone : DecodedKey{"", 0, true};
  char intro = bytes[1];
  if (intro != '[' && intro != 'O') return escapeAlone;
  // The Linux console sends F1-F5 as ESC [ [ A to E.
  if (intro == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() == 3) return final ? escapeAlone : DecodedKey{"", 0, true};
    char c = bytes[3];
    if (c >= 'A' && c <= 'E') return {extended(59 + (c - 'A')), 4, false};
    return {"", 4, false};
  }
  std::size_t i = 2;
  int first = -1;
  bool inFirst = true;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    if (bytes[i] == ';') {
      inFirst = false;
    } else if (inFirst) {
      first = (first < 0 ? 0 : first * 10) + (bytes[i] - '0');
      if (first > 1000) first = 1000;
    }
    ++i;
  }
  if (i == bytes.size()) return final ? escapeAlone : DecodedKey{"", 0, true};
  char last = bytes[i];
  if (last < 0x40 || last > 0x7E) return escapeAlone;
  int scan = last == '~' ? numberScan(first) : letterScan(last);
  // A sequence of no DOS key is swallowed whole.
  return {scan ? extended(scan) : std::string(), i + 1, false};
}

}  // namespace hexweld
