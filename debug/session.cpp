#include "session.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "assembler.h"
#include "decoder.h"
#include "formatter.h"

namespace dbg {
namespace {

// The assemble prompt "SSSS:OOOO " is this wide.
constexpr int kPromptWidth = 10;
// The command prompt "-" is this wide.
constexpr int kCommandPromptWidth = 1;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads command arguments: addresses and ranges. A failed read leaves pos()
// at the column it could not take. Commas separate like blanks.
class ArgReader {
 public:
  ArgReader(std::string_view line, int pos, const LabelTable* labels = nullptr)
      : line_(line), pos_(pos), labels_(labels) {}

  void skipBlanks() {
    while (pos_ < size() && (isBlank(line_[pos_]) || line_[pos_] == ',')) ++pos_;
  }
  bool atEnd() {
    skipBlanks();
    return pos_ >= size();
  }
  int pos() const { return pos_; }
  // True at an "L length" range with no address before it (a defined label
  // that starts with L is an address).
  bool startsRange() {
    skipBlanks();
    return (peek() | 0x20) == 'l' && !label();
  }
  char peek() const { return pos_ < size() ? line_[pos_] : '\0'; }
  void advance() { ++pos_; }

  // A hex number of at most `maxDigits` digits.
  bool number(uint16_t& value, int maxDigits = 4) {
    skipBlanks();
    uint32_t v = 0;
    int digits = 0;
    while (pos_ < size() && hexValue(line_[pos_]) >= 0) {
      if (digits == maxDigits) return false;
      v = v * 16 + hexValue(line_[pos_]);
      ++digits;
      ++pos_;
    }
    value = static_cast<uint16_t>(v);
    return digits > 0;
  }

  // The defined label whose name starts here, or nullptr.
  const uint16_t* label() const {
    if (!labels_) return nullptr;
    const int n = nameLength(line_, pos_);
    if (n == 0) return nullptr;
    std::string name(line_.substr(pos_, n));
    for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return isNumberWord(name) ? nullptr : labels_->find(name);
  }

  // An offset: a hex number or a label.
  bool offsetValue(uint16_t& value) {
    skipBlanks();
    if (const uint16_t* v = label()) {
      value = *v;
      pos_ += nameLength(line_, pos_);
      return true;
    }
    return number(value);
  }

  // [segment:]offset, where the segment is a number or a segment register
  // (which all hold kSegment). Memory is one segment, so only the offset
  // picks the bytes; `segment`, when given, gets the segment written, or
  // kSegment for none.
  bool address(uint16_t& offset, uint16_t* segment = nullptr) {
    skipBlanks();
    if (segment) *segment = kSegment;
    if (pos_ + 2 < size() && line_[pos_ + 2] == ':') {
      char a = static_cast<char>(line_[pos_] & ~0x20),
           b = static_cast<char>(line_[pos_ + 1] & ~0x20);
      if (b == 'S' && (a == 'C' || a == 'D' || a == 'E' || a == 'S')) {
        pos_ += 3;
        return offsetValue(offset);
      }
    }
    if (!offsetValue(offset)) return false;
    if (peek() == ':') {
      ++pos_;
      if (segment) *segment = offset;
      return offsetValue(offset);
    }
    return true;
  }

  // An end offset or "L length"; `last` is the last offset in the range.
  bool range(uint16_t start, uint16_t& last) {
    skipBlanks();
    if ((peek() | 0x20) == 'l') {
      ++pos_;
      uint16_t length;
      if (!number(length) || length == 0 || start + length > 0x10000) return false;
      last = static_cast<uint16_t>(start + length - 1);
      return true;
    }
    int at = pos_;
    if (!address(last)) return false;
    if (last >= start) return true;
    pos_ = at;
    return false;
  }

 private:
  int size() const { return static_cast<int>(line_.size()); }
  std::string_view line_;
  int pos_;
  const LabelTable* labels_;
};

}  // namespace

const Session::Command Session::kCommands[] = {
    {'a', "assemble     A [address]", &Session::assemble},
    {'d', "dump         D [range]", &Session::dump},
    {'e', "enter        E address [list]", &Session::enter},
    {'q', "quit         Q", &Session::quit},
    {'u', "unassemble   U [range]", &Session::unassemble},
    {'?', "help         ?", &Session::help},
};

Session::Session(std::istream& in, std::ostream& out, bool interactive)
    : in_(in),
      out_(out),
      interactive_(interactive),
      memory_(0x10000),
      itemLength_(0x10000),
      itemKind_(0x10000) {
  buffer_.reserve(1 << 16);
}

bool Session::readLine(std::string& line) {
  if (interactive_ && !reader_) {
    flush();
    out_.flush();
  }
  if (reader_) {
    const std::size_t lineStart = buffer_.rfind('\n') + 1;  // 0 when there is none
    const std::string prompt = buffer_.substr(lineStart);
    buffer_.resize(lineStart);
    flush();
    out_.flush();
    if (!reader_->readLine(prompt, line)) return false;
  } else if (!std::getline(in_, line)) {
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A DOS end-of-file mark ends the input.
  return line.empty() || line[0] != '\x1A';
}

void Session::echo(std::string_view line) {
  if (interactive_) return;
  write(line);
  endLine();
}

void Session::write(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= (1 << 16)) flush();
}

void Session::endLine() { write("\r\n"); }

void Session::error(int column) {
  buffer_.append(static_cast<size_t>(column), ' ');
  write("^ Error");
  endLine();
}

void Session::flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void Session::run() {
  std::string line;
  for (;;) {
    write("-");
    try {
      if (!runCommand(line)) break;
    } catch (const LineCancelled&) {
      endLine();  // the line and its command are dropped
    }
  }
  flush();
  out_.flush();
}

bool Session::runCommand(std::string& line) {
  if (!readLine(line)) {
    endLine();
    return false;
  }
  echo(line);
  int pos = 0;
  while (pos < static_cast<int>(line.size()) && isBlank(line[pos])) ++pos;
  if (pos == static_cast<int>(line.size())) return true;
  char letter =
      line[pos] >= 'A' && line[pos] <= 'Z' ? static_cast<char>(line[pos] + 32) : line[pos];
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    if (c.letter == letter) command = &c;
  }
  if (!command) {
    error(kCommandPromptWidth + pos);
    return true;
  }
  return (this->*command->handler)(line, pos + 1);
}

bool Session::assemble(std::string_view line, int pos) {
  ArgReader args(line, pos, &labels_);
  uint16_t offset = nextAssemble_;
  uint16_t segment = assembleSegment_;
  if (!args.atEnd() && (!args.address(offset, &segment) || !args.atEnd())) {
    error(kCommandPromptWidth + args.pos());
    return true;
  }
  assembleSegment_ = segment;
  // From a file or a pipe the block is taken whole, so that every label in
  // it is known before its lines are assembled; at a terminal each line is
  // assembled as it is typed.
  bool more = true;
  if (interactive_ || !assembleHeld(offset, more)) more = assembleTyped(offset);
  nextAssemble_ = offset;
  return more;
}

namespace {

// Only an empty line or one of blanks ends the assembly; a line holding a
// tab is assembled (to nothing, like a comment) and prompted again.
bool endsAssembly(std::string_view source) {
  return source.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

bool Session::assembleHeld(uint16_t& offset, bool& more) {
  std::vector<BlockLine> lines;
  size_t held = 0;
  std::string source;
  bool full = false;
  more = true;
  for (;;) {
    if (!readLine(source)) {
      more = false;
      break;
    }
    if (endsAssembly(source)) break;
    held += source.size();
    lines.push_back({std::move(source), 0, {}});
    if (lines.size() >= kMaxHeldLines || held >= kMaxHeldText) {
      full = true;
      break;
    }
  }
  offset = assembleBlock(lines, offset, labels_, assembleSegment_);
  // The prompts, the echo and the error markers in line order, as the lines
  // assembled one at a time would show them.
  for (const BlockLine& line : lines) {
    writePrompt(line.address);
    echo(line.text);
    if (!line.result.ok) {
      error(kPromptWidth + line.result.errorColumn);
    } else if (!line.result.empty) {
      storeItem(line.address, line.result);
    }
  }
  if (full) return false;
  writePrompt(offset);
  if (more) {
    echo(source);
  } else {
    endLine();
  }
  return true;
}

bool Session::assembleTyped(uint16_t& offset) {
  LineAssembler assembler(labels_, assembleSegment_);
  std::vector<LateLine> late;
  std::string source;
  bool more = true;
  for (;;) {
    writePrompt(offset);
    if (!readLine(source)) {
      endLine();
      more = false;
      break;
    }
    echo(source);
    if (endsAssembly(source)) break;
    AssembleResult result = assembler.assemble(source, offset, late);
    if (!result.ok) {
      error(kPromptWidth + result.errorColumn);
    } else if (!result.empty) {
      storeItem(offset, result);
      offset = static_cast<uint16_t>(offset + result.length);
      nextAssemble_ = offset;  // kept when a later line is cancelled
    }
    reportLate(late);
  }
  assembler.finish(late);
  reportLate(late);
  return more;
}

// Lines whose labels were defined after them: their bytes are stored; a line
// a label does not fit, or whose label stayed undefined, is shown again with
// the error marker under the place.
void Session::reportLate(std::vector<LateLine>& late) {
  for (const LateLine& line : late) {
    if (line.result.ok) {
      storeItem(line.address, line.result);
      continue;
    }
    write(line.undefined ? "Undefined label " : "Label ");
    write(line.label);
    write(line.undefined ? ":" : " does not fit:");
    endLine();
    writePrompt(line.address);
    write(line.text);
    endLine();
    error(kPromptWidth + line.result.errorColumn);
  }
  late.clear();
}

void Session::writePrompt(uint16_t offset) {
  line_.clear();
  appendHex4(line_, assembleSegment_);
  line_ += ':';
  appendHex4(line_, offset);
  line_ += ' ';
  write(line_);
}

void Session::storeItem(uint16_t offset, const AssembleResult& result) {
  forgetItemsAt(offset, result.length);
  for (int i = 0; i < result.length; ++i) memory_[offset + i] = result.bytes[i];
  recordPieces(offset, result.length, result.kind);
}

void Session::forgetItemsAt(uint16_t offset, int length) {
  int first = offset - (kMaxItemBytes - 1);
  if (first < 0) first = 0;
  for (int o = first; o < offset + length && o < 0x10000; ++o) {
    if (itemLength_[o] != 0 && o + itemLength_[o] > offset) itemLength_[o] = 0;
  }
}

void Session::recordPieces(uint16_t offset, int length, ItemKind kind) {
  // One listing line shows at most kMaxItemBytes: a longer DB or DW line is
  // listed in pieces of that many bytes (whole words for DW), a longer
  // instruction with its leading prefixes on lines of their own.
  const int piece = kind == ItemKind::kWords ? kMaxItemBytes - 1 : kMaxItemBytes;
  while (length > kMaxItemBytes) {
    const bool prefixes = kind == ItemKind::kInstruction;
    const int first = prefixes ? std::min(length - kMaxItemBytes, kMaxItemBytes) : piece;
    recordItem(offset, first, prefixes ? ItemKind::kPrefixes : kind);
    offset = static_cast<uint16_t>(offset + first);
    length -= first;
  }
  recordItem(offset, length, kind);
}

void Session::recordItem(uint16_t offset, int length, ItemKind kind) {
  itemLength_[offset] = static_cast<uint8_t>(length);
  itemKind_[offset] = kind;
}

int Session::listItem(uint16_t offset) {
  const CodeBytes bytes = CodeBytes::inSegment(memory_, offset);
  Instruction inst;
  int assembled = itemLength_[offset];
  if (assembled != 0) {
    inst = decodeItem(bytes, offset, itemKind_[offset], assembled);
  } else {
    inst = decode(bytes, offset);
    // Never run into an item assembled further on.
    for (int i = 1; i < inst.length; ++i) {
      if (offset + i < 0x10000 && itemLength_[offset + i] != 0) {
        inst = decodeItem(bytes, offset, ItemKind::kBytes, 1);
        break;
      }
    }
  }
  // A far jump or call into the listing's own segment is written FAR: without
  // it the text would assemble to a near one.
  for (Operand& op : inst.operands) {
    if (op.type == OperandType::kFarPointer && op.segment == kSegment) {
      op.distance = Distance::kFar;
    }
  }
  formatInstruction(inst, text_);
  line_.clear();
  appendListingLine(line_, kSegment, offset, bytes.data(), inst.length, text_);
  line_ += "\r\n";
  write(line_);
  return inst.length;
}

bool Session::unassemble(std::string_view line, int pos) {
  ArgReader args(line, pos, &labels_);
  uint16_t start = nextUnassemble_;
  uint16_t last = 0;
  bool ranged = false;
  if (!args.atEnd()) {
    if (!args.startsRange() && !args.address(start)) {
      error(kCommandPromptWidth + args.pos());
      return true;
    }
    if (!args.atEnd()) {
      if (!args.range(start, last) || !args.atEnd()) {
        error(kCommandPromptWidth + args.pos());
        return true;
      }
      ranged = true;
    }
  }
  uint32_t offset = start;
  if (ranged) {
    while (offset <= last) offset += listItem(static_cast<uint16_t>(offset));
  } else {
    for (int i = 0; i < kUnassembleCount; ++i) offset += listItem(static_cast<uint16_t>(offset));
  }
  nextUnassemble_ = static_cast<uint16_t>(offset);
  return true;
}

bool Session::dump(std::string_view line, int pos) {
  ArgReader args(line, pos, &labels_);
  uint16_t start = nextDump_;
  uint16_t last;
  if (!args.atEnd() && !args.startsRange() && !args.address(start)) {
    error(kCommandPromptWidth + args.pos());
    return true;
  }
  last = static_cast<uint16_t>(start + kDumpBytes - 1 < 0x10000 ? start + kDumpBytes - 1 : 0xFFFF);
  if (!args.atEnd() && (!args.range(start, last) || !args.atEnd())) {
    error(kCommandPromptWidth + args.pos());
    return true;
  }
  uint32_t lineStart = start & 0xFFF0;
  while (lineStart <= last) {
    std::string text;
    appendHex4(text, kSegment);
    text += ':';
    appendHex4(text, lineStart < start ? start : lineStart);
    text += "  ";
    std::string ascii;
    for (uint32_t o = lineStart; o < lineStart + 16; ++o) {
      bool shown = o >= start && o <= last;
      if (shown) {
        appendHex2(text, memory_[o]);
        char c = static_cast<char>(memory_[o]);
        ascii += memory_[o] >= 0x20 && memory_[o] < 0x7F ? c : '.';
      } else {
        text += "  ";
        ascii += ' ';
      }
      text += (o & 15) == 7 && o < last && o >= start ? '-' : ' ';
    }
    text += "  ";
    size_t end = ascii.find_last_not_of(' ');
    text += ascii.substr(0, end == std::string::npos ? 0 : end + 1);
    write(text);
    endLine();
    lineStart += 16;
  }
  nextDump_ = static_cast<uint16_t>(last + 1);
  return true;
}

namespace {

// Reads a list of bytes (hex numbers of one or two digits, quoted strings);
// returns -1, or the column of the first character it cannot take.
int readByteList(ArgReader& args, std::vector<uint8_t>& bytes) {
  while (!args.atEnd()) {
    char c = args.peek();
    if (c == '\'' || c == '"') {
      args.advance();
      while (args.peek() != c) {
        if (args.peek() == '\0') return args.pos();
        bytes.push_back(static_cast<uint8_t>(args.peek()));
        args.advance();
      }
      args.advance();
      continue;
    }
    uint16_t value;
    int at = args.pos();
    if (!args.number(value, 2) ||
        (args.peek() != '\0' && !isBlank(args.peek()) && args.peek() != ',' &&
         args.peek() != '\'' && args.peek() != '"')) {
      return args.pos() > at ? args.pos() : at;
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return -1;
}

}  // namespace

bool Session::enter(std::string_view line, int pos) {
  ArgReader args(line, pos, &labels_);
  uint16_t offset;
  if (args.atEnd() || !args.address(offset)) {
    error(kCommandPromptWidth + args.pos());
    return true;
  }
  // The whole list is checked before anything is written.
  std::vector<uint8_t> bytes;
  int failedAt = readByteList(args, bytes);
  int promptWidth = kCommandPromptWidth;
  if (failedAt < 0 && bytes.empty()) {
    // No list: show the byte there and read the list from the next line.
    line_.clear();
    appendHex4(line_, kSegment);
    line_ += ':';
    appendHex4(line_, offset);
    line_ += "  ";
    appendHex2(line_, memory_[offset]);
    line_ += '.';
    promptWidth = static_cast<int>(line_.size());
    write(line_);
    std::string values;
    if (!readLine(values)) {
      endLine();
      return false;
    }
    echo(values);
    ArgReader valueArgs(values, 0);
    failedAt = readByteList(valueArgs, bytes);
    if (failedAt < 0 && bytes.empty()) return true;  // nothing changed
    if (failedAt < 0 && offset + bytes.size() > 0x10000) failedAt = valueArgs.pos();
  } else if (failedAt < 0 && offset + bytes.size() > 0x10000) {
    failedAt = args.pos();
  }
  if (failedAt >= 0) {
    error(promptWidth + failedAt);
    return true;
  }
  forgetItemsAt(offset, static_cast<int>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) memory_[offset + i] = bytes[i];
  return true;
}

bool Session::quit(std::string_view, int) { return false; }

bool Session::help(std::string_view, int) {
  for (const Command& c : kCommands) {
    write(c.help);
    endLine();
  }
  return true;
}

}  // namespace dbg
