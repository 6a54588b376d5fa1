// The file commands n, l and w, the program loaded from the command line, and
// the console the DOS gives the program: the session's own input and output.
#include <istream>

#include "dos/dos.h"
#include "dos/host_files.h"
#include "dos/psp.h"
#include "isa/hex_text.h"
#include "session/line_reader.h"
#include "session/session.h"
#include "session/session_args.h"
#include "session/terminal.h"

namespace dbg {
namespace {

// The largest .COM program: its segment less the PSP and a word of stack.
constexpr uint32_t kMaxComSize = 0xFF00 - 2;

HostFiles& filesOf(Dos* dos) {
  static NoHostFiles none;
  return dos ? dos->files() : none;
}

// The command line as DEBUG reads it: upper case outside quotes.
std::string upperOutsideQuotes(std::string_view text) {
  std::string result(text);
  char quote = 0;
  for (char& c : result) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else {
      c = ascii::upper(c);
    }
  }
  return result;
}

// What l reads from the console device CON: the keys up to a Ctrl-Z or the
// end of the input, as DOS reads a file from it; no more than fits in memory.
std::vector<uint8_t> readConsole(ProgramConsole& console) {
  std::vector<uint8_t> bytes;
  for (;;) {
    const int c = console.get();
    if (c < 0 || c == 0x1A || bytes.size() > kMaxComSize) break;
    bytes.push_back(static_cast<uint8_t>(c));
    if (c == 0x0D) bytes.push_back(0x0A);
  }
  return bytes;
}

}  // namespace

Session::Next Session::name(std::string_view line, int pos) {
  tail_ = upperOutsideQuotes(line.substr(static_cast<size_t>(pos)));
  fileName_ = firstFileName(tail_);
  // DEBUG leaves the results of parsing the two names in AL and AH.
  cpu_.regs().r[kRegAX] = writeCommandTail(memory_, cpu_.regs().s[kSregDS], tail_);
  return Next::kGoOn;
}

void Session::startProgram(uint16_t segment, uint32_t size) {
  if (dos_) dos_->install(memory_);
  const auto environment = static_cast<uint16_t>(segment - 0x10);
  writeEnvironment(memory_, environment);
  writeProgramSegment(memory_, segment, environment);
  Registers start;
  for (uint16_t& s : start.s) s = segment;
  start.r[kRegAX] = writeCommandTail(memory_, segment, tail_);
  start.r[kRegBX] = static_cast<uint16_t>(size >> 16);
  start.r[kRegCX] = static_cast<uint16_t>(size);
  start.r[kRegSP] = 0xFFFE;
  start.ip = kStartOffset;
  programStart_ = start;
  hasProgramSegment_ = true;
  resetRegisters();
  if (dos_) dos_->startProgram(segment);
  nextAssemble_ = nextUnassemble_ = nextDump_ = {segment, kStartOffset};
}

bool Session::loadFile(Address at, bool addressGiven, bool asProgram) {
  const std::string ext = extensionOf(fileName_);
  if (ext == "EXE" || ext == "HEX") {
    writeLine(ext + " files are not supported: debug loads .COM and binary files");
    return false;
  }
  const bool com = ext == "COM" || asProgram;
  if (com && addressGiven && (at.segment != cpu_.regs().s[kSregCS] || at.offset != kStartOffset)) {
    writeLine("A .COM program loads at CS:0100 only");
    return false;
  }
  std::vector<uint8_t> bytes;
  try {
    if (fileName_.empty()) throw FileError{kDosFileNotFound};
    std::unique_ptr<HostFile> file =
        filesOf(dos_).open(fileName_, HostFiles::Access::kRead, HostFiles::Reach::kBelow);
    bytes = file->isConsole() ? readConsole(console()) : HostFiles::readAll(*file);
  } catch (const FileError& e) {
    writeLine(e.code == kDosAccessDenied ? "Access denied" : "File not found");
    return false;
  }
  const uint32_t start = memory_.address(at.segment, at.offset);
  if ((com && bytes.size() > kMaxComSize) || start + bytes.size() > uint32_t{kMemoryTop} << 4) {
    writeLine("Insufficient memory");
    return false;
  }
  for (size_t i = 0; i < bytes.size(); ++i)
    memory_.write8(static_cast<uint32_t>(start + i), bytes[i]);
  commandWrote(at, static_cast<int>(std::min<size_t>(bytes.size(), 0x10000 - at.offset)));
  const auto size = static_cast<uint32_t>(bytes.size());
  if (com) {
    startProgram(at.segment, size);
  } else {
    cpu_.regs().r[kRegBX] = static_cast<uint16_t>(size >> 16);
    cpu_.regs().r[kRegCX] = static_cast<uint16_t>(size);
  }
  return true;
}

Session::Next Session::load(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  Address at{cpu_.regs().s[kSregCS], kStartOffset};
  const bool given = !args.atEnd();
  if (given && !args.address(at)) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  if (!args.atEnd()) {
    writeLine("Reading disk sectors is not supported");
    return Next::kGoOn;
  }
  loadFile(at, given, false);
  return Next::kGoOn;
}

bool Session::loadProgram(std::string_view name, std::string_view tail) {
  fileName_ = name;
  tail_ = tail;
  return loadFile({cpu_.regs().s[kSregCS], kStartOffset}, false, true);
}

Session::Next Session::writeFile(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  Address at{cpu_.regs().s[kSregCS], kStartOffset};
  if (!args.atEnd() && !args.address(at)) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  if (!args.atEnd()) {
    writeLine("Writing disk sectors is not supported");
    return Next::kGoOn;
  }
  const std::string ext = extensionOf(fileName_);
  if (ext == "EXE" || ext == "HEX") {
    writeLine("EXE and HEX files cannot be written");
    return Next::kGoOn;
  }
  // BX:CX bytes; as DEBUG does, a BX above F is taken as 0.
  const uint16_t high = cpu_.regs().r[kRegBX] > 0xF ? 0 : cpu_.regs().r[kRegBX];
  const uint16_t low = cpu_.regs().r[kRegCX];
  // The new file is written beside the old one and takes its place when it
  // is whole: on any failure the old file stays as it was.
  std::unique_ptr<HostReplacement> file;
  try {
    file = filesOf(dos_).replace(fileName_, HostFiles::Reach::kBelow);
  } catch (const FileError& e) {
    writeLine(e.code == kDosAccessDenied ? "Access denied" : "File creation error");
    return Next::kGoOn;
  }
  line_ = "Writing ";
  if (high) line_ += kHexDigits[high];
  appendHex4(line_, low);
  line_ += " bytes";
  writeLine(line_);
  const uint32_t size = uint32_t{high} << 16 | low;
  std::vector<uint8_t> bytes(size);
  const uint32_t start = memory_.address(at.segment, at.offset);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = memory_.read8(start + i);
  if (file->isConsole()) {
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return Next::kGoOn;
  }
  bool written = false;
  try {
    written = file->write(bytes) == size;
    if (written) file->commit();
  } catch (const FileError&) {
    written = false;
  }
  file.reset();
  if (!written) writeLine("Insufficient space on disk");
  return Next::kGoOn;
}

void Session::put(uint8_t c) {
  const char text = static_cast<char>(c);
  write(std::string_view(&text, 1));
  // At a terminal what the program writes shows as it runs.
  if (interactive_ && c == '\n') {
    flush();
    out_.flush();
  }
}

void Session::typedCtrlC() {
  if (unreadCtrlC_ > 0 || lastKeyCtrlC_) {
    breakTyped_ = true;
    return;
  }
  typedAhead_ += '\x03';
  ++unreadCtrlC_;
}

void Session::takeTypedKeys() {
  while (!breakTyped_ && reader_->keyWaiting()) {
    const int c = reader_->nextKey();
    if (c < 0) return;
    if (c == 0x03) {
      typedCtrlC();
    } else {
      typedAhead_ += static_cast<char>(c);
    }
  }
}

int Session::get() {
  if (interactive_) {
    flush();
    out_.flush();
  }
  if (reader_) {
    takeTypedKeys();
    int c;
    if (breakTyped_) {
      breakTyped_ = false;
      return kInterrupted;
    }
    if (!typedAhead_.empty()) {
      c = static_cast<unsigned char>(typedAhead_[0]);
      typedAhead_.erase(0, 1);
      if (c == 0x03) --unreadCtrlC_;
    } else {
      c = reader_->nextKey();
      if (c < 0) return kEnded;
      if (c == 0x03 && lastKeyCtrlC_) return kInterrupted;
    }
    lastKeyCtrlC_ = c == 0x03;
    if (c == 0x03) return kCtrlC;
    return c == '\n' ? '\r' : c;
  }
  const int c = in_.get();
  if (c == std::char_traits<char>::eof()) {
    if (interruptKeyPressed()) {
      // Ctrl-C broke the wait: the input goes on.
      in_.clear();
      watchInterruptKey(true);
      return kInterrupted;
    }
    in_.clear(in_.rdstate() & ~std::ios::failbit);
    return kEnded;
  }
  // Enter is CR to a DOS program, whether the line ends in CR LF or LF.
  if (c == '\r' && in_.peek() == '\n') in_.get();
  return c == '\n' ? '\r' : c;
}

int Session::peek() {
  if (reader_) {
    if (typedAhead_.empty()) return -1;
    const int c = static_cast<unsigned char>(typedAhead_[0]);
    return c == '\n' ? '\r' : c;
  }
  const int c = in_.peek();
  if (c == std::char_traits<char>::eof()) return -1;
  return c == '\n' ? '\r' : c;
}

bool Session::ready() {
  if (reader_) {
    takeTypedKeys();
    return !typedAhead_.empty();
  }
  if (!interactive_) return in_.peek() != std::char_traits<char>::eof();
  return in_.rdbuf()->in_avail() > 0 || inputWaiting();
}

}  // namespace dbg
