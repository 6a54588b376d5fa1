#include "runtime/files.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "common/source_lines.h"
#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/names.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

constexpr int kMaxChannel = 255;
constexpr std::size_t kWriteBuffer = 512;
// Input is read in large blocks: a read returns what it has before any
// failure, so an error still comes with the line it stands in.
constexpr std::size_t kReadBuffer = 65536;

struct Channel {
  bool open = false;
  bool output = false;
  int fd = -1;
  host::FileId id;
  std::string pendingOut;  // at most kWriteBuffer bytes not yet written
  std::unique_ptr<char[]> readBuffer;
  std::size_t readLength = 0;  // bytes in readBuffer
  std::size_t readPos = 0;
  bool hostAtEnd = false;
  std::optional<host::Replacement> replacement;
  bool committed = false;
};

std::array<Channel, kMaxChannel + 1>& channels() {
  static std::array<Channel, kMaxChannel + 1> table;
  return table;
}

void checkNumber(int ch) {
  if (ch < 1 || ch > kMaxChannel) raiseError(kBadFileNameOrNumber);
}

Channel& freeChannel(int ch) {
  checkNumber(ch);
  Channel& c = channels()[ch];
  if (c.open) raiseError(kFileAlreadyOpen);
  return c;
}

Channel& openChannel(int ch) {
  checkNumber(ch);
  Channel& c = channels()[ch];
  if (!c.open) raiseError(kBadFileNameOrNumber);
  return c;
}

// True when `id` is the file of an open channel (of any direction, or output
// only).
bool isOpen(const host::FileId& id, bool outputOnly) {
  for (const Channel& c : channels())
    if (c.open && c.id == id && (c.output || !outputOnly)) return true;
  return false;
}

void refuseIfOpen(const std::string& path) {
  auto id = host::idOfPath(path, Links::kFollow);
  if (id && isOpen(*id, false)) raiseError(kFileAlreadyOpen);
}

void flushOut(Channel& c) {
  if (c.pendingOut.empty()) return;
  // The buffer is empty afterwards even when the write fails, so a failure
  // is not met again when the channel closes; it keeps its room for reuse.
  struct Emptied {
    std::string& buffer;
    ~Emptied() { buffer.clear(); }
  } emptied{c.pendingOut};
  host::writeAll(c.fd, c.pendingOut);
}

// The next byte without taking it, or -1 at the end of the file.
int peekByte(Channel& c) {
  if (c.readPos == c.readLength) {
    if (c.hostAtEnd) return -1;
    if (!c.readBuffer) c.readBuffer.reset(new char[kReadBuffer]);
    c.readLength = host::readSome(c.fd, c.readBuffer.get(), kReadBuffer);
    c.readPos = 0;
    if (c.readLength == 0) {
      c.hostAtEnd = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(c.readBuffer[c.readPos]);
}

bool inputAtEnd(Channel& c) {
  int next = peekByte(c);
  return next == -1 || next == source::kCtrlZ;
}

}  // namespace

void openInput(int ch, std::string_view name) {
  Channel& c = freeChannel(ch);
  std::string path = resolveName(name, false);
  int fd = host::openRead(path);
  host::FileId id;
  try {
    id = host::idOf(fd);
    if (isOpen(id, true)) raiseError(kFileAlreadyOpen);
  } catch (...) {
    host::closeFile(fd);
    throw;
  }
  c = Channel{};
  c.open = true;
  c.fd = fd;
  c.id = id;
}

void openOutput(int ch, std::string_view name, Links links) {
  Channel& c = freeChannel(ch);
  std::string path = resolveName(name, true);
  refuseIfOpen(path);
  int fd = host::openWrite(path, links);
  c = Channel{};
  c.open = true;
  c.output = true;
  c.fd = fd;
  c.id = host::idOf(fd);
}

void openReplacement(int ch, std::string_view name) {
  Channel& c = freeChannel(ch);
  std::string path = resolveName(name, true);
  refuseIfOpen(path);
  host::Replacement r = host::openBeside(path);
  c = Channel{};
  c.open = true;
  c.output = true;
  c.fd = r.fd;
  c.id = host::idOf(r.fd);
  c.replacement = std::move(r);
}

void commitReplacement(int ch) {
  Channel& c = openChannel(ch);
  if (!c.replacement || c.committed) raiseError(kBadFileMode);
  flushOut(c);
  host::commitBeside(*c.replacement);
  c.committed = true;
}

std::optional<long long> existingLength(std::string_view name) {
  return host::lengthOf(resolveName(name, false));
}

namespace {

// Reads to CR (one LF after it consumed) into `line`; with `lineFeedEnds` a
// lone LF ends the line too, otherwise it stays in it.
void readLineEndingAt(int ch, bool lineFeedEnds, std::string& line) {
  Channel& c = openChannel(ch);
  if (c.output || inputAtEnd(c)) raiseError(kInputPastEndOfFile);
  line.clear();
  for (;;) {
    const int b = peekByte(c);
    if (b == -1) break;
    const source::LineByte kind = source::lineByte(static_cast<char>(b));
    if (kind == source::LineByte::kEnd) break;  // Ctrl-Z stays: it ends the file too
    if (kind == source::LineByte::kCarriageReturn) {
      ++c.readPos;
      if (peekByte(c) == '\n') ++c.readPos;
      break;
    }
    if (kind == source::LineByte::kLineFeed && lineFeedEnds) {
      ++c.readPos;
      break;
    }
    if (kind == source::LineByte::kDropped) {
      ++c.readPos;
      continue;
    }
    // Take the run of ordinary characters in the buffer at once.
    const char* start = c.readBuffer.get() + c.readPos;
    const std::size_t n =
        source::textRun(std::string_view(start, c.readLength - c.readPos), lineFeedEnds);
    if (line.size() + n > kMaxString) raiseError(kIllegalFunctionCall);
    line.append(start, n);
    c.readPos += n;
  }
}

}  // namespace

std::string readLine(int ch) {
  std::string line;
  readLineEndingAt(ch, false, line);
  return line;
}

void readLine(int ch, std::string& line) { readLineEndingAt(ch, false, line); }

std::string readSourceLine(int ch) {
  std::string line;
  readLineEndingAt(ch, true, line);
  return line;
}

void readSourceLine(int ch, std::string& line) { readLineEndingAt(ch, true, line); }

bool atEnd(int ch) {
  Channel& c = openChannel(ch);
  if (c.output) raiseError(kBadFileMode);
  return inputAtEnd(c);
}

void writeText(int ch, std::string_view s) {
  Channel& c = openChannel(ch);
  if (!c.output) raiseError(kBadFileMode);
  if (c.pendingOut.capacity() < kWriteBuffer) c.pendingOut.reserve(kWriteBuffer);
  while (!s.empty()) {
    std::size_t room = kWriteBuffer - c.pendingOut.size();
    std::size_t take = s.size() < room ? s.size() : room;
    c.pendingOut.append(s.data(), take);
    s.remove_prefix(take);
    if (c.pendingOut.size() == kWriteBuffer) flushOut(c);
  }
}

void writeLine(int ch, std::string_view s) {
  writeText(ch, s);
  writeText(ch, "\r\n");
}

void closeChannel(int ch) {
  checkNumber(ch);
  Channel& slot = channels()[ch];
  if (!slot.open) return;
  // The channel is free again whatever happens below, so a failure while
  // closing cannot repeat on the next close.
  Channel c = std::move(slot);
  slot = Channel{};
  std::optional<RuntimeError> failure;
  try {
    flushOut(c);
  } catch (const RuntimeError& e) {
    failure = e;
  }
  try {
    host::closeFile(c.fd);
  } catch (const RuntimeError& e) {
    if (!failure) failure = e;
  }
  if (c.replacement && !c.committed) host::discardBeside(*c.replacement);
  if (failure) throw *failure;
}

void closeAll() {
  std::optional<RuntimeError> failure;
  for (int ch = 1; ch <= kMaxChannel; ++ch) {
    try {
      closeChannel(ch);
    } catch (const RuntimeError& e) {
      if (!failure) failure = e;
    }
  }
  if (failure) throw *failure;
}

void deleteFile(std::string_view name) {
  std::string path = resolveName(name, false);
  auto id = host::idOfPath(path, Links::kRefuse);
  if (id && isOpen(*id, false)) raiseError(kFileAlreadyOpen);
  host::removeFile(path);
}

void deleteOwnFile(std::string_view name, Links links) {
  std::string path = resolveName(name, false);
  if (links == Links::kRefuse && host::isLink(path)) raiseError(kPathFileAccessError);
  auto id = host::idOfPath(path, Links::kRefuse);
  if (id && isOpen(*id, false)) raiseError(kFileAlreadyOpen);
  host::removeFile(path, host::ReadOnly::kRemove);
}

}  // namespace hexweld
