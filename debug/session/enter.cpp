// "e address" without a list: the bytes from the address are shown one at a
// time and changed as keys come, the way DEBUG does it through DOS's key
// call, which echoes every key: the same characters out for the same keys,
// typed at a terminal or read from redirected input.
#include <istream>

#include "common/ascii.h"
#include "isa/formatter.h"
#include "session/line_reader.h"
#include "session/session.h"

namespace dbg {
namespace {

constexpr char kCtrlCKey = 0x03;
constexpr char kRubout = 0x7F;
// Bytes shown on one line before a new one starts with the address.
constexpr uint16_t kBytesPerLine = 8;

// What "e" writes, with the column DOS keeps for its output: a TAB's echo
// reaches the next multiple of 8 from there. CR goes to column 0, backspace
// one to the left, a character that shows one to the right.
class EnterOutput {
 public:
  explicit EnterOutput(std::string& text) : text_(text) {}
  void put(char c) {
    if (c == '\t') {
      do put(' ');
      while (column_ % 8 != 0);
      return;
    }
    text_ += c;
    if (c == '\r') {
      column_ = 0;
    } else if (c == '\b') {
      column_ = (column_ + 255) % 256;
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != kRubout) {
      column_ = (column_ + 1) % 256;
    }
  }
  void put(std::string_view s) {
    for (char c : s) put(c);
  }

 private:
  std::string& text_;
  int column_ = 0;
};

}  // namespace

int Session::readEnterKey() {
  if (interactive_) {
    flush();
    out_.flush();
  }
  if (reader_) {
    const int key = reader_->nextKey();
    return key == '\n' ? '\r' : key;
  }
  if (pendingLineFeed_) {
    pendingLineFeed_ = false;
    return '\n';
  }
  const int c = in_.get();
  if (c == std::char_traits<char>::eof()) {
    in_.clear(in_.rdstate() & ~std::ios::failbit);
    return -1;
  }
  // A line end is Enter, LF alone as CR LF; DOS leaves the LF after the CR
  // to the next line read, which drops it.
  if (c == '\r' && in_.peek() == '\n') in_.get();
  return c == '\n' ? '\r' : c;
}

void Session::enterBytes(Address at) {
  std::string text;
  EnterOutput out(text);
  auto show = [&] {
    write(text);
    text.clear();
  };
  auto startLine = [&] {
    std::string address;
    appendAddress(address, at.segment, at.offset);
    out.put(address);
    out.put("  ");
  };
  auto showByte = [&] {
    std::string value;
    appendHex2(value, byteAt(at));
    out.put(value);
    out.put('.');
  };
  int digits = 0;  // typed for this byte: at most 2
  unsigned value = 0;
  // The byte typed replaces the one there; the address goes on to the next.
  auto store = [&] {
    if (digits > 0) {
      commandWrote(at, 1);
      memory_.write8(at.segment, at.offset, static_cast<uint8_t>(value));
    }
    at.offset = static_cast<uint16_t>(at.offset + 1);
  };
  auto newLine = [&] {
    out.put("\r\n");
    startLine();
  };
  // At a terminal the keys come as typed, unechoed, for as long as "e" runs.
  struct KeyMode {
    LineReader* reader;
    explicit KeyMode(LineReader* r) : reader(r) {
      if (reader) reader->keyMode(true);
    }
    ~KeyMode() {
      if (reader) reader->keyMode(false);
    }
  } keyMode(reader_);
  startLine();
  showByte();
  for (;;) {
    show();
    const int key = readEnterKey();
    if (key < 0) {  // the input ended: as Enter
      store();
      out.put("\r\n");
      break;
    }
    const char c = static_cast<char>(key);
    if (c == kCtrlCKey) {
      // The command ends; the bytes changed so far stay changed.
      out.put("^C");
      show();
      throw LineCancelled{};
    }
    // A control character other than those "e" takes would act on a
    // terminal (an arrow key's ESC [ A moves the cursor): it is not shown.
    const bool shown =
        !reader_ || static_cast<unsigned char>(c) >= 0x20 || c == '\b' || c == '\r' || c == '\t';
    if (shown) out.put(c);
    if (ascii::isHexDigit(c) && digits < 2) {
      value = (value << 4 | static_cast<unsigned>(ascii::hexValue(c))) & 0xFF;
      ++digits;
      continue;
    }
    switch (c) {
      case kRubout:
        out.put('\b');
        [[fallthrough]];
      case '\b':
        if (digits == 0) {
          out.put('.');  // the echo stepped back over the dot: show it again
        } else {
          --digits;
          value >>= 4;
          out.put(" \b");
        }
        break;
      case '-':
        store();
        at.offset = static_cast<uint16_t>(at.offset - 2);
        newLine();
        showByte();
        digits = 0;
        value = 0;
        break;
      case '\r':
        store();
        out.put("\r\n");
        show();
        return;
      case ' ':
        // Each byte takes 8 columns: its value, the dot, two digits, blanks.
        out.put(std::string(static_cast<size_t>(4 - digits), ' '));
        store();
        if (at.offset % kBytesPerLine == 0) newLine();
        showByte();
        digits = 0;
        value = 0;
        break;
      default:
        // Refused: a character that is no hex digit, a third digit.
        if (shown) out.put("\b \b");
        break;
    }
  }
  show();
}

}  // namespace dbg
