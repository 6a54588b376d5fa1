// The DOS's console, vector, clock, version, drive, memory and end-of-program
// functions, and the hook that decides which interrupts it serves.
#include <chrono>
#include <ctime>

#include "common/cp437.h"
#include "dos/dos_internal.h"
#include "dos/psp.h"

namespace dbg {

DosClock hostClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_wday,
          local.tm_hour,
          local.tm_min,
          std::min(local.tm_sec, 59),
          static_cast<int>(ms / 10)};
}

namespace {

bool isServed(uint8_t number) {
  for (uint8_t n : kServed) {
    if (n == number) return true;
  }
  return false;
}

}  // namespace

void Dos::install(Memory& memory) {
  if (installed_) return;
  installed_ = true;
  for (uint8_t n : kServed) {
    const auto entry = static_cast<uint16_t>(n * kEntrySize);
    // STI, INT n (served by the hook as it runs from here), RETF 2: the flags
    // the call leaves reach the caller, as a DOS handler hands them back.
    static constexpr uint8_t kCode[] = {0xFB, 0xCD, 0x00, 0xCA, 0x02, 0x00};
    for (uint16_t i = 0; i < sizeof kCode; ++i) {
      memory.write8(kSegment, static_cast<uint16_t>(entry + i), i == 2 ? n : kCode[i]);
    }
    const auto vector = static_cast<uint16_t>(n * 4);
    if (memory.read16(0, vector) == 0 && memory.read16(0, static_cast<uint16_t>(vector + 2)) == 0) {
      memory.write16(0, vector, entry);
      memory.write16(0, static_cast<uint16_t>(vector + 2), kSegment);
    }
  }
}

void Dos::startProgram(uint16_t psp) {
  closeFiles();
  blocks_.assign(1, Block{psp, static_cast<uint16_t>(psp < kMemoryTop ? kMemoryTop - psp : 0)});
}

void Dos::endProgram() {
  closeFiles();
  if (blocks_.size() > 1) blocks_.erase(blocks_.begin() + 1, blocks_.end());
  pendingInput_.clear();
}

std::optional<Dos::Stop> Dos::takeStop() {
  std::optional<Stop> stop = std::move(stop_);
  stop_.reset();
  return stop;
}

InterruptAction Dos::interrupt(Cpu& cpu, uint8_t number) {
  stop_.reset();
  const Registers& r = cpu.regs();
  const Memory& m = cpu.memory();
  const auto vector = static_cast<uint16_t>(number * 4);
  const uint16_t offset = m.read16(0, vector),
                 segment = m.read16(0, static_cast<uint16_t>(vector + 2));
  const auto entry = static_cast<uint16_t>(number * kEntrySize);
  // The engine calls the hook with IP past the INT: an entry's INT n is 2 bytes on from its start.
  const bool fromEntry = installed_ && r.s[kSregCS] == kSegment && r.ip == entry + 3;
  const bool ours = installed_ && segment == kSegment && offset == entry;
  if (!isServed(number) || (!fromEntry && !ours)) {
    return offset == 0 && segment == 0 ? InterruptAction::kStop : InterruptAction::kVector;
  }
  switch (number) {
    case 0x00:
      return end(kDivideOverflowText);
    case 0x10:
      return video(cpu);
    case 0x16:
      return keyboard(cpu);
    case 0x20:
      return end(kTerminatedText);
    default:
      return dosFunction(cpu);
  }
}

InterruptAction Dos::end(std::string message) {
  stop_ = Stop{std::move(message), true};
  return InterruptAction::kStop;
}

InterruptAction Dos::notProvided(uint8_t number, uint8_t function) {
  stop_ = Stop{"INT " + hex2(number) + " function " + hex2(function) + " is not provided", false};
  return InterruptAction::kStop;
}

InterruptAction Dos::inputEnded(uint8_t number, uint8_t function) {
  if (interrupted_) {
    interrupted_ = false;
    stop_ = Stop{console_.echoes() ? "" : "^C", false};
    return InterruptAction::kStop;
  }
  stop_ =
      Stop{"INT " + hex2(number) + " function " + hex2(function) + ": the input has ended", false};
  return InterruptAction::kStop;
}

bool Dos::readKey(uint8_t& key, bool checksBreak) {
  if (heldKey_) {
    key = *heldKey_;
    heldKey_.reset();
    return true;
  }
  for (;;) {
    const int c = console_.get();
    if (c == ProgramConsole::kInterrupted || (c == ProgramConsole::kCtrlC && checksBreak)) {
      // Ctrl-C: the run stops here.
      interrupted_ = true;
      return false;
    }
    if (c == ProgramConsole::kCtrlC) {
      key = 0x03;
      return true;
    }
    if (c < 0) return false;
    if (!text_.utf8Keys || c < 0x80) {
      key = static_cast<uint8_t>(c);
      return true;
    }
    if (const std::optional<uint8_t> k = keyFromUtf8(c)) {
      key = *k;
      return true;
    }
  }
}

std::optional<uint8_t> Dos::keyFromUtf8(int lead) {
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::string bytes(1, static_cast<char>(lead));
  // A terminal sends a character's bytes together: they are there to take.
  while (static_cast<int>(bytes.size()) < length && console_.ready()) {
    const int c = console_.peek();
    if (c < 0x80 || c >= 0xC0) break;
    bytes += static_cast<char>(console_.get());
  }
  const cp437::QuotedChar q = cp437::readQuoted(bytes, 0, true);
  if (q.length != bytes.size() || bytes.size() == 1) return std::nullopt;
  return q.byte;
}

bool Dos::keyWaiting() { return text_.utf8Keys ? peekKey().has_value() : console_.ready(); }

std::optional<uint8_t> Dos::peekKey() {
  if (heldKey_) return heldKey_;
  while (console_.ready()) {
    const int c = console_.peek();
    if (c < 0) break;
    if (!text_.utf8Keys || c < 0x80) return static_cast<uint8_t>(c);
    console_.get();
    heldKey_ = keyFromUtf8(c);
    if (heldKey_) return heldKey_;
  }
  return std::nullopt;
}

void Dos::echo(uint8_t c) {
  if (!console_.echoes()) show(c, Controls::kDos);
}

void Dos::show(uint8_t c, Controls controls) {
  const bool acted =
      c == 0x07 || c == 0x08 || c == 0x0A || c == 0x0D || (c == 0x09 && controls == Controls::kDos);
  if (!text_.utf8Screen || acted) {
    console_.put(c);
    return;
  }
  // 00 leaves a blank on the screen.
  std::string glyph;
  cp437::appendUtf8(glyph, c == 0 ? ' ' : c);
  for (char b : glyph) console_.put(static_cast<uint8_t>(b));
}

bool Dos::readLine(Memory& memory, uint16_t segment, uint16_t offset) {
  const uint8_t size = memory.read8(segment, offset);
  if (size == 0) return true;
  std::string line;
  for (;;) {
    uint8_t c;
    if (!readKey(c, true)) return false;
    if (c == 0x0D) break;
    if (c == 0x08 || c == 0x7F) {
      if (!line.empty()) {
        line.pop_back();
        echo(0x08);
        echo(' ');
        echo(0x08);
      }
      continue;
    }
    if (line.size() + 1 >= size) {
      echo(0x07);  // the buffer is full: DOS rings the bell
      continue;
    }
    line += static_cast<char>(c);
    echo(c);
  }
  echo(0x0D);
  memory.write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(line.size()));
  for (size_t i = 0; i < line.size(); ++i) {
    memory.write8(segment, static_cast<uint16_t>(offset + 2 + i), static_cast<uint8_t>(line[i]));
  }
  memory.write8(segment, static_cast<uint16_t>(offset + 2 + line.size()), 0x0D);
  return true;
}

InterruptAction Dos::dosFunction(Cpu& cpu) {
  Registers& r = cpu.regs();
  Memory& m = cpu.memory();
  const uint8_t function = regAH(r);
  const uint16_t ds = r.s[kSregDS], dx = r.r[kRegDX];
  uint8_t key;
  switch (function) {
    case 0x00:
      return end(kTerminatedText);
    case 0x01:  // key with echo
      if (!readKey(key, true)) return inputEnded(0x21, function);
      echo(key);
      setAL(r, key);
      break;
    case 0x02:  // AL keeps the character, as DOS leaves it
      show(static_cast<uint8_t>(dx), Controls::kDos);
      setAL(r, static_cast<uint8_t>(dx));
      break;
    case 0x06:  // direct console: DL=FF reads a key if one waits
      if ((dx & 0xFF) != 0xFF) {
        show(static_cast<uint8_t>(dx), Controls::kBios);
        setAL(r, static_cast<uint8_t>(dx));
      } else if (keyWaiting() && readKey(key, false)) {
        setAL(r, key);
        r.setFlag(kFlagZF, false);
      } else {
        setAL(r, 0);
        r.setFlag(kFlagZF, true);
      }
      break;
    case 0x07:  // key without echo; 08 checks for a break
    case 0x08:
      if (!readKey(key, function == 0x08)) return inputEnded(0x21, function);
      setAL(r, key);
      break;
    case 0x09:
      for (uint16_t i = 0; i != 0xFFFF; ++i) {
        const uint8_t c = m.read8(ds, static_cast<uint16_t>(dx + i));
        if (c == '$') break;
        show(c, Controls::kDos);
      }
      setAL(r, '$');
      break;
    case 0x0A:
      if (!readLine(m, ds, dx)) return inputEnded(0x21, function);
      break;
    case 0x0B:
      setAL(r, keyWaiting() ? 0xFF : 0x00);
      break;
    case 0x0E:
      if ((dx & 0xFF) < kDriveCount) currentDrive_ = dx & 0xFF;
      setAL(r, kDriveCount);
      break;
    case 0x19:
      setAL(r, static_cast<uint8_t>(currentDrive_));
      break;
    case 0x25:
      m.write16(0, static_cast<uint16_t>(regAL(r) * 4), dx);
      m.write16(0, static_cast<uint16_t>(regAL(r) * 4 + 2), ds);
      break;
    case 0x35:
      r.r[kRegBX] = m.read16(0, static_cast<uint16_t>(regAL(r) * 4));
      r.s[kSregES] = m.read16(0, static_cast<uint16_t>(regAL(r) * 4 + 2));
      break;
    case 0x2A: {
      const DosClock c = clock_();
      r.r[kRegCX] = static_cast<uint16_t>(c.year);
      r.r[kRegDX] = static_cast<uint16_t>(c.month << 8 | c.day);
      setAL(r, static_cast<uint8_t>(c.weekday));
      break;
    }
    case 0x2C: {
      const DosClock c = clock_();
      r.r[kRegCX] = static_cast<uint16_t>(c.hour << 8 | c.minute);
      r.r[kRegDX] = static_cast<uint16_t>(c.second << 8 | c.hundredths);
      break;
    }
    case 0x30:  // version 2.10
      r.r[kRegAX] = 0x0A02;
      r.r[kRegBX] = 0;
      r.r[kRegCX] = 0;
      break;
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x41:
    case 0x42:
      return fileFunction(cpu, function);
    case 0x48:
    case 0x49:
    case 0x4A:
      return memoryFunction(cpu, function);
    case 0x4C:
      return end(kTerminatedText + (" (return code " + hex2(regAL(r)) + ")"));
    default:
      return notProvided(0x21, function);
  }
  return InterruptAction::kHandled;
}

InterruptAction Dos::memoryFunction(Cpu& cpu, uint8_t function) {
  Registers& r = cpu.regs();
  if (blocks_.empty()) {
    // No program was loaded: the one at CS owns the memory from there.
    const uint16_t cs = r.s[kSregCS];
    blocks_.assign(1, Block{cs, static_cast<uint16_t>(cs < kMemoryTop ? kMemoryTop - cs : 0)});
  }
  // The free paragraphs after block i, up to the next block or the top.
  auto room = [this](size_t i) {
    const uint32_t end = i + 1 < blocks_.size() ? blocks_[i + 1].segment : kMemoryTop;
    const uint32_t used = uint32_t{blocks_[i].segment} + blocks_[i].paragraphs;
    return static_cast<uint16_t>(end > used ? end - used : 0);
  };
  auto find = [this](uint16_t segment) {
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (blocks_[i].segment == segment) return static_cast<int>(i);
    }
    return -1;
  };
  const uint16_t want = r.r[kRegBX];
  if (function == 0x48) {
    uint16_t largest = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const uint16_t free = room(i);
      if (free >= want && want > 0) {
        const auto segment = static_cast<uint16_t>(blocks_[i].segment + blocks_[i].paragraphs);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i + 1), Block{segment, want});
        r.r[kRegAX] = segment;
        succeed(r);
        return InterruptAction::kHandled;
      }
      largest = std::max(largest, free);
    }
    fail(r, kDosNoMemory);
    r.r[kRegBX] = largest;
    return InterruptAction::kHandled;
  }
  const int i = find(r.s[kSregES]);
  if (i < 0) {
    fail(r, kDosBadBlock);
    return InterruptAction::kHandled;
  }
  if (function == 0x49) {
    if (i == 0) {
      blocks_[0].paragraphs = 0;  // the program gave its own block back
    } else {
      blocks_.erase(blocks_.begin() + i);
    }
    succeed(r);
    return InterruptAction::kHandled;
  }
  Block& block = blocks_[static_cast<size_t>(i)];
  const auto most = static_cast<uint16_t>(block.paragraphs + room(static_cast<size_t>(i)));
  if (want > most) {
    fail(r, kDosNoMemory);
    r.r[kRegBX] = most;
    return InterruptAction::kHandled;
  }
  block.paragraphs = want;
  succeed(r);
  return InterruptAction::kHandled;
}

}  // namespace dbg
