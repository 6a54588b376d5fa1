/*
 * Runs the command loop: a line is read, its first nonblank letter picks a handler from a table,
 * and the handler parses its arguments, acts on memory and registers, and marks errors under the
 * offending column. Output gathers in buffer_ until flush() sends it, and the unfinished last line
 * there serves as the prompt for a line reader. Assembling, filling, moving and entering a list
 * call commandWrote() before they change memory, and assembled items are also recorded in the
 * listing. The places where assembling, listing and dumping stopped are kept, so that the same
 * command without an address goes on from there.
 */
#include "session/session.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "common/cp437.h"
#include "common/rejection_hint.h"
#include "isa/block_assembler.h"
#include "isa/formatter.h"
#include "session/line_reader.h"
#include "session/session_args.h"

namespace dbg {
namespace {

// The assemble prompt "SSSS:OOOO " is this wide.
constexpr int kPromptWidth = 10;

}  // namespace

// The letters are lower case because runCommand() lowers the typed one before comparing, and must
// be unique, as the last match would win. help() prints the texts in this order.
const Session::Command Session::kCommands[] = {
    {'a', "assemble     A [address]", &Session::assemble},
    {'c', "compare      C range address", &Session::compare},
    {'d', "dump         D [range]", &Session::dump},
    {'e', "enter        E address [list]", &Session::enter},
    {'f', "fill         F range list", &Session::fill},
    {'g', "go           G [=address] [addresses]", &Session::go},
    {'h', "hex          H value1 value2", &Session::hexArithmetic},
    {'i', "input        I port", &Session::input},
    {'l', "load         L [address]", &Session::load},
    {'m', "move         M range address", &Session::move},
    {'n', "name         N [pathname] [arglist]", &Session::name},
    {'o', "output       O port byte", &Session::output},
    {'p', "proceed      P [=address] [number]", &Session::proceed},
    {'q', "quit         Q", &Session::quit},
    {'r', "register     R [register]", &Session::registers},
    {'s', "search       S range list", &Session::search},
    {'t', "trace        T [=address] [number]", &Session::trace},
    {'u', "unassemble   U [range]", &Session::unassemble},
    {'w', "write        W [address]", &Session::writeFile},
    {'?', "help         ?", &Session::help},
};

Session::Session(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {
  // Matches the size at which write() flushes, so ordinary output fills the buffer without growing
  // it.
  buffer_.reserve(1 << 16);
  resetRegisters();
  installHooks();
}

// Returns false at the end of input. With a line reader it can also leave by LineCancelled, so a
// caller must not count on code after the call to tidy up.
bool Session::readLine(std::string& line) {
  if (interactive_ && !reader_) {
    flush();
    out_.flush();
  }
  if (reader_) {
    // The text after the last LF is the prompt. With "CX 0000\r\n:" in the buffer, ":" goes to the
    // reader and the rest is flushed. The prompt is cut from the buffer because the reader shows
    // it itself; left in, it would appear twice.
    const std::size_t lineStart = buffer_.rfind('\n') + 1;  // 0 when there is none
    const std::string prompt = buffer_.substr(lineStart);
    buffer_.resize(lineStart);
    flush();
    out_.flush();
    if (!reader_->readLine(prompt, line)) return false;
  } else {
    size_t length = 0;
    bool crLf = false;
    for (;;) {
      crLf = false;
      const LineStatus status = readInputLine(in_, line, length, kMaxInputLine, &crLf);
      if (status == LineStatus::kEnded) {
        pendingLineFeed_ = false;
        return false;
      }
      if (status == LineStatus::kLine) break;
      // A line too long is dropped with a message, and the prompt shows again.
      const std::string prompt = buffer_.substr(buffer_.rfind('\n') + 1);
      writeLine(tooLongMessage(length));
      write(prompt);
    }
    pendingLineFeed_ = crLf;
  }
  // readInputLine() has dropped one CR before the LF; this takes a second, so "q\r\r\n" still
  // arrives as "q".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A DOS end-of-file mark ends the input.
  return line.empty() || line[0] != '\x1A';
}

bool Session::readEchoed(std::string& line) {
  if (!readLine(line)) {
    // Closes the line that the prompt left open, so that the output does not stop in the middle of
    // a line.
    endLine();
    return false;
  }
  echo(line);
  return true;
}

void Session::echo(std::string_view line) {
  // A terminal has already shown what was typed. Redirected input shows nothing, so the line is
  // written after its prompt and the output reads like a typed session.
  if (interactive_) return;
  writeLine(line);
}

void Session::write(std::string_view text) {
  buffer_ += text;
  // While assembleAsItComes() works, buffer_ holds text that must wait for the end of the block;
  // flushing at the size limit would send it too early.
  if (buffer_.size() >= (1 << 16) && !holdingOutput_) flush();
}

void Session::endLine() { write("\r\n"); }

void Session::writeLine(std::string_view text) {
  write(text);
  endLine();
}

// Turns a column counted in bytes into one counted in characters, as a UTF-8 terminal shows them.
// For the bytes "a", C3, A9, "b", column 3 (the "b") becomes 2, because A9 continues the character
// begun by C3. Columns past the end of the line count one each: column 6 there becomes 3 + 2 = 5.
int Session::shownColumn(std::string_view line, int column) const {
  if (!interactive_ || coding_ != TextCoding::kUtf8) return column;
  int shown = 0;
  for (int i = 0; i < column && i < static_cast<int>(line.size()); ++i) {
    if ((static_cast<uint8_t>(line[i]) & 0xC0) != 0x80) ++shown;  // not a continuation byte
  }
  return shown + std::max(0, column - static_cast<int>(line.size()));
}

// The column counts from the left edge of the screen, so callers add the width of the prompt that
// stood before the line. The marker lands right only when the output is at the start of a line, as
// it is after echo() or a typed Enter.
void Session::error(int column, char32_t missing) {
  buffer_.append(static_cast<size_t>(column), ' ');
  writeLine("^ Error");
  if (missing != 0) writeLine(cp437::missingMessage(missing));
}

void Session::hint(std::string_view source, uint16_t offset, int column) {
  // Hints are for someone typing; redirected sessions keep to the plain error marker.
  if (!interactive_) return;
  const hints::RoutineFacts routine{0,
                                    [this](std::string_view name) {
                                      hints::LabelDefinition definition;
                                      if (const uint16_t* value = labels_.find(name)) {
                                        definition.defined = definition.taken = true;
                                        definition.offset = *value;
                                      }
                                      return definition;
                                    },
                                    assembleLevel_};
  // Under a locale that is not UTF-8 a UTF-8 character is its bytes.
  std::optional<std::string> text;
  // The locale hint goes first, and the general one is asked for only when it has nothing to say,
  // so at most one hint is shown.
  if (coding_ != TextCoding::kUtf8) text = hints::nonUtf8LocaleHint(source, {column, offset});
  if (!text) text = hints::rejectionHint(source, {column, offset}, routine);
  if (text) writeLine(*text);
}

// Hands the text to out_ but does not flush that stream; callers about to wait for typing, and
// run() at its end, call out_.flush() as well.
void Session::flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void Session::run() {
  std::string line;
  for (;;) {
    write("-");
    try {
      // A cancelled line can be thrown from deep inside a handler, such as assembly in progress.
      // Catching it here abandons the whole command, and the loop goes back to "-".
      if (runCommand(line) == Next::kQuit) break;
    } catch (const LineCancelled&) {
      endLine();  // the line and its command are dropped
    }
  }
  flush();
  out_.flush();
}

Session::Next Session::runCommand(std::string& line) {
  if (!readEchoed(line)) return Next::kQuit;
  int pos = 0;
  while (pos < static_cast<int>(line.size()) && ascii::isBlank(line[pos])) ++pos;
  // A blank line is no error: the prompt simply comes again.
  if (pos == static_cast<int>(line.size())) return Next::kGoOn;
  const char letter = ascii::lower(line[pos]);
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    if (c.letter == letter) command = &c;
  }
  if (!command) {
    error(kCommandPromptWidth + pos);
    return Next::kGoOn;
  }
  // Arguments start right after the letter, so "u0 l4" needs no blank. The handler gets a view
  // into `line`; one that reads further lines has to read them into a string of its own, or its
  // arguments would change under it.
  return (this->*command->handler)(line, pos + 1);
}

Session::Next Session::assemble(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  Address at{cpu_.regs().s[kSregCS], nextAssemble_.offset};
  // Without an argument, assembly goes on where it stopped, segment included; otherwise the
  // address is parsed with CS as the starting segment.
  if (args.atEnd()) at = nextAssemble_;
  if (!args.atEnd() && (!args.address(at) || !args.atEnd())) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  // From a file or a pipe the block is taken whole, so that every label in
  // it is known before its lines are assembled; at a terminal each line is
  // assembled as it is typed.
  BlockEnd end = interactive_ ? BlockEnd::kTooLong : assembleHeld(at);
  // kTooLong covers two cases. At a terminal it leads straight to assembleTyped(). From a file it
  // means that assembleHeld() reached its limits, with `at` already past what it took, and the
  // rest of the block is assembled line by line.
  if (end == BlockEnd::kTooLong) end = assembleTyped(at);
  nextAssemble_ = at;
  // Input that ends inside the block ends the session too, as there is nothing left to read a
  // command from.
  return end == BlockEnd::kEndOfInput ? Next::kQuit : Next::kGoOn;
}

namespace {

// Only an empty line or one of blanks ends the assembly; a line holding a
// tab is assembled (to nothing, like a comment) and prompted again.
bool endsAssembly(std::string_view source) {
  return source.find_first_not_of(' ') == std::string::npos;
}

// Names for a line of a block taken as it comes: the labels defined so far;
// a line that names any other must wait for the rest of the block.
class DefinedNames : public NameResolver {
 public:
  explicit DefinedNames(const LabelTable& labels) : labels_(labels) {}
  NameValue resolve(std::string_view name) override {
    if (const uint16_t* v = labels_.find(name)) return {true, *v, false, false};
    // The empty value returned here never reaches memory: assembleAsItComes() sees the flag,
    // discards the result and leaves the line to be held.
    namesOthers = true;
    return {};
  }
  bool namesOthers = false;

 private:
  const LabelTable& labels_;
};

}  // namespace

// Sets the level for the assembler, the listing and the processor together, up or down, where
// nameLevel() can only raise the last two.
void Session::setLevel(Level level) {
  assembleLevel_ = level;
  level_ = level;
  listing_.setLevel(level);
  cpu_.setLevel(level);
}

// A level named in the source moves the assembler up or down, but only raises the listing and the
// processor. After a high level and then a lower one, new lines assemble at the lower, while code
// already assembled for the higher still lists and runs.
void Session::nameLevel(Level level) {
  assembleLevel_ = level;
  if (level > level_) {
    level_ = level;
    listing_.setLevel(level);
    cpu_.setLevel(level);
  }
}

// If NOP comes first and then a jump to a label defined two lines on, the NOP is stored at once,
// while the jump and all lines after it are held and assembled together, when the label is known.
// On return `at` is past the block.
Session::BlockEnd Session::assembleHeld(Address& at) {
  // Up to the first line that names a label not defined yet (or a processor
  // level), each line is assembled as it comes: nothing further on can change
  // its bytes, so it is stored at once and not held, and what it shows is
  // kept to be shown after the block is read, where the whole block shows
  // it. From that line on the block is held and assembled whole.
  std::string shown;
  std::vector<BlockLine> lines;
  size_t count = 0;
  size_t held = 0;
  std::string source;
  BlockEnd end = BlockEnd::kEndLine;
  for (;;) {
    if (!readLine(source)) {
      end = BlockEnd::kEndOfInput;
      break;
    }
    if (endsAssembly(source)) break;
    held += source.size();
    ++count;
    // Once one line is held, the later ones must be too, since their addresses depend on its
    // length. assembleAsItComes() stores bytes when it succeeds, so it has to be the last
    // condition tested.
    if (lines.empty() && !levelOfLine(source) && assembleAsItComes(source, at, shown)) {
      // Taken.
    } else {
      lines.push_back({std::move(source), 0, {}});
    }
    // Lines already stored count towards the limits too. The test comes after the line was taken,
    // so stopping here loses none of the input.
    if (count >= kMaxHeldLines || held >= kMaxHeldText) {
      end = BlockEnd::kTooLong;
      break;
    }
  }
  write(shown);
  if (!lines.empty()) {
    // Fills in the address and result of each held line, read below, and returns the offset after
    // the last one.
    at.offset = assembleBlock(lines, at.offset, labels_, at.segment, coding_, assembleLevel_);
  }
  // assembleBlock() was given the level from before the block, so the levels its lines name are
  // applied to the session here. This must precede storeItem(), because the listing files an item
  // under an address that depends on its level.
  for (const BlockLine& line : lines) {
    if (const std::optional<Level> level = levelOfLine(line.text)) nameLevel(*level);
  }
  // The prompts, the echo and the error markers in line order, as the lines
  // assembled one at a time would show them.
  for (const BlockLine& line : lines) {
    const Address lineAt{at.segment, line.address};
    writePrompt(lineAt);
    echo(line.text);
    if (!line.result.ok) {
      // Byte columns need no shownColumn() here: held blocks come only from input that is not
      // interactive, where it would return them unchanged.
      error(kPromptWidth + line.result.errorColumn, line.result.missing);
    } else if (!line.result.empty) {
      storeItem(lineAt, line.result.bytes, line.result.kind);
    }
  }
  // No closing prompt in this case, as assembleTyped() goes on with the block and writes one for
  // the next line itself.
  if (end == BlockEnd::kTooLong) return end;
  writePrompt(at);
  if (end == BlockEnd::kEndLine) {
    echo(source);
  } else {
    endLine();
  }
  return end;
}

// Assembles and stores one line if the names in it are all defined. Returns false, with nothing
// stored, defined or shown, when it names another; the caller then holds the line.
bool Session::assembleAsItComes(std::string_view source, Address& at, std::string& shown) {
  DefinedNames names(labels_);
  AssembleResult r = assembleLine(source, at.offset, at.segment, &names, coding_, assembleLevel_);
  if (names.namesOthers) return false;
  // What the line shows goes to `shown`, not yet to the output.
  std::swap(buffer_, shown);
  // buffer_ now holds what earlier lines of the block showed, and the real output waits in
  // `shown`. The flag and the swap are both undone before returning.
  holdingOutput_ = true;
  // The label is defined only if the line itself assembled, so a rejected line leaves no label
  // behind.
  if (r.ok && !r.label.empty() && !labels_.define(r.label, at.offset)) {
    // Defined twice: the error under the name.
    const int column = r.labelColumn;
    // The column was copied first because this reset wipes it along with the bytes.
    r = AssembleResult{};
    r.errorColumn = column;
  }
  writePrompt(at);
  echo(source);
  if (!r.ok) {
    error(kPromptWidth + r.errorColumn, r.missing);
  } else if (!r.empty) {
    storeItem(at, r.bytes, r.kind);
    // Offsets wrap within the segment: a 3-byte item at FFFF leaves the next prompt at 0002.
    at.offset = static_cast<uint16_t>(at.offset + r.length());
  }
  holdingOutput_ = false;
  std::swap(buffer_, shown);
  return true;
}

// Assembles lines as they arrive. A line may use a label that is defined later; the assembler
// hands such lines back through `late` once they are settled, and reportLate() stores or reports
// them.
Session::BlockEnd Session::assembleTyped(Address& at) {
  LineAssembler assembler(labels_, at.segment, coding_, assembleLevel_);
  std::vector<LateLine> late;
  std::string source;
  BlockEnd end = BlockEnd::kEndLine;
  for (;;) {
    writePrompt(at);
    if (!readEchoed(source)) {
      end = BlockEnd::kEndOfInput;
      break;
    }
    if (endsAssembly(source)) break;
    AssembleResult result = assembler.assemble(source, at.offset, late);
    if (const std::optional<Level> level = levelOfLine(source)) nameLevel(*level);
    if (!result.ok) {
      error(kPromptWidth + shownColumn(source, result.errorColumn), result.missing);
      // When a character is missing, error() has already explained why, so no hint is added.
      if (result.missing == 0) hint(source, at.offset, result.errorColumn);
    } else if (!result.empty) {
      storeItem(at, result.bytes, result.kind);
      at.offset = static_cast<uint16_t>(at.offset + result.length());
      nextAssemble_ = at;  // kept when a later line is cancelled
    }
    reportLate(at.segment, late);
  }
  // No more definitions can come now, so the lines still waiting for a label are handed over to be
  // reported. A cancelled line leaves by exception and skips this.
  assembler.finish(late);
  reportLate(at.segment, late);
  return end;
}

// Lines whose labels were defined after them: their bytes are stored; a line
// a label does not fit, or whose label stayed undefined, is shown again with
// the error marker under the place, and one that does not fit with the hint
// that says how far its label is.
void Session::reportLate(uint16_t segment, std::vector<LateLine>& late) {
  for (const LateLine& reported : late) {
    const BlockLine& line = reported.line;
    const Address lineAt{segment, line.address};
    const AssembleResult& result = line.result;
    if (result.ok) {
      // Goes to the address the line was entered at, not to the current prompt, which may be far
      // beyond it.
      storeItem(lineAt, result.bytes, result.kind);
      continue;
    }
    write(reported.undefined ? "Undefined label " : "Label ");
    write(reported.label);
    writeLine(reported.undefined ? ":" : " does not fit:");
    writePrompt(lineAt);
    writeLine(line.text);
    error(kPromptWidth + shownColumn(line.text, line.result.errorColumn));
    if (!reported.undefined) hint(line.text, line.address, line.result.errorColumn);
  }
  // The caller passes the same vector after each line, so entries left in it would be stored or
  // reported again.
  late.clear();
}

void Session::writePrompt(Address at) {
  line_.clear();
  appendAddress(line_, at.segment, at.offset);
  line_ += ' ';
  write(line_);
}

void Session::storeItem(Address at, const std::vector<uint8_t>& bytes, ItemKind kind) {
  const int length = static_cast<int>(bytes.size());
  commandWrote(at, length);
  for (int i = 0; i < length; ++i) {
    // The cast wraps at the end of the segment: a 3-byte item at FFFF fills FFFF, 0000 and 0001.
    memory_.write8(at.segment, static_cast<uint16_t>(at.offset + i), bytes[static_cast<size_t>(i)]);
  }
  listing_.record(at, length, kind);
}

// Returns the item's length, from which unassemble() finds where the next one starts.
int Session::listItem(Address at, bool annotate, uint8_t override) {
  const Instruction inst = listing_.item(memory_, at);
  line_.clear();
  listing_.appendLine(line_, memory_, at, inst);
  if (annotate) appendMemoryNote(inst, override);
  line_ += "\r\n";
  write(line_);
  return inst.length;
}

Session::Next Session::unassemble(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  Address at = nextUnassemble_;
  uint16_t last = 0;
  bool ranged = false;
  if (!args.optionalAddress(at, cpu_.regs().s[kSregCS])) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  if (!args.atEnd()) {
    if (!args.range(at.offset, last) || !args.atEnd()) {
      error(kCommandPromptWidth + args.pos());
      return Next::kGoOn;
    }
    ranged = true;
  }
  // Wider than 16 bits on purpose. With a range ending at FFFF, a 16-bit offset would wrap to 0
  // and the loop below would not end.
  uint32_t offset = at.offset;
  auto listAt = [&] {
    offset += static_cast<uint32_t>(listItem({at.segment, static_cast<uint16_t>(offset)}));
  };
  // An item that starts inside the range is listed whole: for the range 0 to 1, a 3-byte
  // instruction at 0 is shown and the next listing starts at 3. Without a range, items are
  // counted, not bytes.
  if (ranged) {
    while (offset <= last) listAt();
  } else {
    for (int i = 0; i < kUnassembleCount; ++i) listAt();
  }
  nextUnassemble_ = {at.segment, static_cast<uint16_t>(offset)};
  return Next::kGoOn;
}

Session::Next Session::dump(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  Address at = nextDump_;
  if (!args.optionalAddress(at, cpu_.regs().s[kSregDS])) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  const uint16_t start = at.offset;
  // The default length is cut at FFFF, so a dump does not run on into offset 0.
  uint16_t last =
      static_cast<uint16_t>(start + kDumpBytes - 1 < 0x10000 ? start + kDumpBytes - 1 : 0xFFFF);
  if (!args.atEnd() && (!args.range(start, last) || !args.atEnd())) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  // Rows are aligned to 16 bytes. A dump from 0012 starts its row at 0010, leaves the first two
  // columns blank and shows 0012 as the address.
  uint32_t lineStart = start & 0xFFF0;
  while (lineStart <= last) {
    std::string text;
    appendAddress(text, at.segment, lineStart < start ? start : lineStart);
    text += "  ";
    std::string ascii;
    for (uint32_t o = lineStart; o < lineStart + 16; ++o) {
      bool shown = o >= start && o <= last;
      if (shown) {
        const uint8_t byte = byteAt({at.segment, static_cast<uint16_t>(o)});
        appendHex2(text, byte);
        ascii += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
      } else {
        text += "  ";
        ascii += ' ';
      }
      // The dash joins the two halves of a row only when the bytes on both sides are shown: from
      // 0010, 8 bytes give no dash and 9 do.
      text += (o & 15) == 7 && o < last && o >= start ? '-' : ' ';
    }
    text += "  ";
    size_t end = ascii.find_last_not_of(' ');
    text += ascii.substr(0, end == std::string::npos ? 0 : end + 1);
    writeLine(text);
    lineStart += 16;
  }
  // After a dump up to FFFF the next one starts at 0000.
  nextDump_ = {at.segment, static_cast<uint16_t>(last + 1)};
  return Next::kGoOn;
}

Session::Next Session::enter(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  Address at{cpu_.regs().s[kSregDS], 0};
  if (args.atEnd() || !args.address(at)) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  // The whole list is checked before anything is written.
  const uint16_t offset = at.offset;
  std::vector<uint8_t> bytes;
  int failedAt = args.byteList(bytes, coding_);
  const char32_t missing = args.missing();
  // Without a list the bytes are asked for one at a time.
  if (failedAt < 0 && bytes.empty()) {
    enterBytes(at);
    return Next::kGoOn;
  }
  // A list has to end within the segment: 2 bytes at FFFE fit exactly, 3 make 10001 and are
  // refused before anything is written.
  if (failedAt < 0 && offset + bytes.size() > 0x10000) failedAt = args.pos();
  if (failedAt >= 0) {
    error(kCommandPromptWidth + shownColumn(line, failedAt), missing);
    return Next::kGoOn;
  }
  commandWrote(at, static_cast<int>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    memory_.write8(at.segment, static_cast<uint16_t>(offset + i), bytes[i]);
  }
  return Next::kGoOn;
}

// Parses the arguments that fill() and search() share. It shows the error itself, so on false the
// caller just returns.
bool Session::rangeAndList(std::string_view line, int pos, Address& at, uint16_t& last,
                           std::vector<uint8_t>& bytes) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  at = {cpu_.regs().s[kSregDS], 0};
  if (args.atEnd() || !args.address(at) || !args.range(at.offset, last)) {
    error(kCommandPromptWidth + args.pos());
    return false;
  }
  const int failedAt = args.byteList(bytes, coding_);
  // An empty list is refused here, and fill() relies on that when it divides by the list's size.
  if (failedAt >= 0 || bytes.empty()) {
    error(kCommandPromptWidth + shownColumn(line, failedAt >= 0 ? failedAt : args.pos()),
          args.missing());
    return false;
  }
  return true;
}

bool Session::rangeAndAddress(std::string_view line, int pos, Address& from, uint16_t& last,
                              Address& to) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  from = {cpu_.regs().s[kSregDS], 0};
  if (args.atEnd() || !args.address(from) || !args.range(from.offset, last)) {
    error(kCommandPromptWidth + args.pos());
    return false;
  }
  // The second address starts from the segment of the first, not from DS.
  to = {from.segment, 0};
  if (!args.address(to) || !args.atEnd()) {
    error(kCommandPromptWidth + args.pos());
    return false;
  }
  return true;
}

Session::Next Session::fill(std::string_view line, int pos) {
  Address at;
  uint16_t last = 0;
  std::vector<uint8_t> bytes;
  if (!rangeAndList(line, pos, at, last, bytes)) return Next::kGoOn;
  // Both ends count, so 0000 to FFFF is 65536 bytes, more than 16 bits can hold.
  const int length = last - at.offset + 1;
  commandWrote(at, length);
  for (int i = 0; i < length; ++i) {
    // The list repeats to fill the range: 01 02 over 5 bytes gives 01 02 01 02 01. A list longer
    // than the range is cut.
    memory_.write8(at.segment, static_cast<uint16_t>(at.offset + i),
                   bytes[static_cast<size_t>(i) % bytes.size()]);
  }
  return Next::kGoOn;
}

Session::Next Session::move(std::string_view line, int pos) {
  Address from, to;
  uint16_t last = 0;
  if (!rangeAndAddress(line, pos, from, last, to)) return Next::kGoOn;
  // Read all first, so that overlapping ranges copy as if through a buffer.
  const int length = last - from.offset + 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    bytes[static_cast<size_t>(i)] = byteAt({from.segment, static_cast<uint16_t>(from.offset + i)});
  }
  commandWrote(to, length);
  for (int i = 0; i < length; ++i) {
    memory_.write8(to.segment, static_cast<uint16_t>(to.offset + i), bytes[static_cast<size_t>(i)]);
  }
  return Next::kGoOn;
}

Session::Next Session::compare(std::string_view line, int pos) {
  Address a, b;
  uint16_t last = 0;
  if (!rangeAndAddress(line, pos, a, last, b)) return Next::kGoOn;
  // Only the first range has an end; the second runs alongside it and wraps from FFFF to 0000.
  // Equal bytes show nothing.
  for (int i = 0; i <= last - a.offset; ++i) {
    const Address x{a.segment, static_cast<uint16_t>(a.offset + i)};
    const Address y{b.segment, static_cast<uint16_t>(b.offset + i)};
    if (byteAt(x) == byteAt(y)) continue;
    line_.clear();
    appendAddress(line_, x.segment, x.offset);
    line_ += "  ";
    appendHex2(line_, byteAt(x));
    line_ += "  ";
    appendHex2(line_, byteAt(y));
    line_ += "  ";
    appendAddress(line_, y.segment, y.offset);
    writeLine(line_);
  }
  return Next::kGoOn;
}

Session::Next Session::search(std::string_view line, int pos) {
  Address at;
  uint16_t last = 0;
  std::vector<uint8_t> bytes;
  if (!rangeAndList(line, pos, at, last, bytes)) return Next::kGoOn;
  // The number of places where the whole list still fits: 5 bytes and a list of 2 give 4 starts. A
  // list longer than the range gives 0 or less and no search, which is why its size is cast to a
  // signed type. Matches may overlap.
  const int count = last - at.offset + 1 - static_cast<int>(bytes.size()) + 1;
  for (int i = 0; i < count; ++i) {
    bool match = true;
    for (size_t k = 0; k < bytes.size() && match; ++k) {
      match = byteAt({at.segment, static_cast<uint16_t>(at.offset + i + static_cast<int>(k))}) ==
              bytes[k];
    }
    if (!match) continue;
    line_.clear();
    appendAddress(line_, at.segment, static_cast<uint16_t>(at.offset + i));
    writeLine(line_);
  }
  return Next::kGoOn;
}

Session::Next Session::hexArithmetic(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  uint16_t a = 0, b = 0;
  if (!args.number(a) || !args.number(b) || !args.atEnd()) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  line_.clear();
  // Both results wrap to 16 bits: 1 and 2 give 0003 and FFFF.
  appendHex4(line_, static_cast<uint16_t>(a + b));
  line_ += "  ";
  appendHex4(line_, static_cast<uint16_t>(a - b));
  writeLine(line_);
  return Next::kGoOn;
}

Session::Next Session::quit(std::string_view, int) { return Next::kQuit; }

Session::Next Session::help(std::string_view, int) {
  for (const Command& c : kCommands) {
    writeLine(c.help);
  }
  return Next::kGoOn;
}

}  // namespace dbg
