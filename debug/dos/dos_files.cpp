// The DOS's handle functions 3C to 42: five standard handles on the console
// (input, output, error, AUX, PRN) and host files in the current folder.
#include "dos/dos_internal.h"
#include "dos/psp.h"

namespace dbg {

namespace {

constexpr size_t kHandleCount = 20;
constexpr size_t kFirstFileHandle = 5;
constexpr size_t kMaxName = 128;
constexpr size_t kConsoleLine = 127;

enum class Device : uint8_t { kConsole, kAux, kPrinter, kFile };

}  // namespace

struct Dos::Handle {
  Device device = Device::kFile;
  std::unique_ptr<HostFile> file;
};

Dos::Dos(ProgramConsole& console, HostFiles& files)
    : console_(console), files_(files), clock_(hostClock), currentDrive_(kCurrentDrive) {
  closeFiles();
}

Dos::~Dos() = default;

void Dos::closeFiles() {
  handles_.clear();
  handles_.resize(kHandleCount);
  static constexpr Device kStandard[] = {Device::kConsole, Device::kConsole, Device::kConsole,
                                         Device::kAux, Device::kPrinter};
  for (size_t i = 0; i < kFirstFileHandle; ++i) {
    handles_[i] = std::make_unique<Handle>();
    handles_[i]->device = kStandard[i];
  }
}

InterruptAction Dos::fileFunction(Cpu& cpu, uint8_t function) {
  Registers& r = cpu.regs();
  Memory& m = cpu.memory();
  const uint16_t ds = r.s[kSregDS], dx = r.r[kRegDX], bx = r.r[kRegBX], cx = r.r[kRegCX];
  // The ASCIIZ name at DS:DX.
  auto name = [&]() {
    std::string text;
    for (uint16_t i = 0;; ++i) {
      const uint8_t c = m.read8(ds, static_cast<uint16_t>(dx + i));
      if (c == 0) break;
      if (text.size() == kMaxName) throw FileError{kDosPathNotFound};
      text += static_cast<char>(c);
    }
    return text;
  };
  auto freeHandle = [&]() {
    for (size_t i = 0; i < handles_.size(); ++i) {
      if (!handles_[i]) return i;
    }
    throw FileError{kDosTooManyFiles};
  };
  // A handle on an opened name; the name CON gives one on the console.
  auto handleOn = [](std::unique_ptr<HostFile> file) {
    auto opened = std::make_unique<Handle>();
    if (file->isConsole()) {
      opened->device = Device::kConsole;
    } else {
      opened->file = std::move(file);
    }
    return opened;
  };
  auto handle = [&]() -> Handle& {
    if (bx >= handles_.size() || !handles_[bx]) throw FileError{kDosInvalidHandle};
    return *handles_[bx];
  };
  try {
    switch (function) {
      case 0x3C: {  // create
        const std::string file = name();
        if (cx & 0x18) throw FileError{kDosAccessDenied};  // a label or a folder
        const size_t h = freeHandle();
        handles_[h] = handleOn(files_.create(file, HostFiles::Reach::kFolder));
        r.r[kRegAX] = static_cast<uint16_t>(h);
        break;
      }
      case 0x3D: {  // open: AL 0 read, 1 write, 2 both
        const std::string file = name();
        const int mode = regAL(r) & 7;
        if (mode > 2) throw FileError{kDosInvalidAccess};
        const size_t h = freeHandle();
        handles_[h] = handleOn(files_.open(file,
                                           mode == 0   ? HostFiles::Access::kRead
                                           : mode == 1 ? HostFiles::Access::kWrite
                                                       : HostFiles::Access::kReadWrite,
                                           HostFiles::Reach::kFolder));
        r.r[kRegAX] = static_cast<uint16_t>(h);
        break;
      }
      case 0x3E:
        handle();
        handles_[bx].reset();
        break;
      case 0x3F: {  // read CX bytes to DS:DX
        Handle& h = handle();
        std::vector<uint8_t> bytes(cx);
        size_t n = 0;
        if (h.device == Device::kFile) {
          n = h.file->read(bytes);
        } else if (h.device == Device::kConsole) {
          // The console gives a line at a time, with CR LF at its end.
          if (pendingInput_.empty() && cx > 0) {
            std::string line;
            for (;;) {
              uint8_t c;
              if (!readKey(c, true)) {
                if (interrupted_) return inputEnded(0x21, function);
                pendingInput_ = line;
                break;
              }
              // DOS reads the console into a line of 127 characters: past
              // that it rings the bell and takes nothing more but Enter.
              if (c != 0x0D && line.size() == kConsoleLine) {
                echo(0x07);
                continue;
              }
              echo(c);
              if (c == 0x0D) {
                echo(0x0A);
                pendingInput_ = line + "\r\n";
                break;
              }
              line += static_cast<char>(c);
            }
          }
          n = std::min<size_t>(cx, pendingInput_.size());
          std::copy_n(pendingInput_.begin(), n, bytes.begin());
          pendingInput_.erase(0, n);
        }
        for (size_t i = 0; i < n; ++i) m.write8(ds, static_cast<uint16_t>(dx + i), bytes[i]);
        r.r[kRegAX] = static_cast<uint16_t>(n);
        break;
      }
      case 0x40: {  // write CX bytes from DS:DX; CX=0 cuts a file there
        Handle& h = handle();
        std::vector<uint8_t> bytes(cx);
        for (size_t i = 0; i < cx; ++i) bytes[i] = m.read8(ds, static_cast<uint16_t>(dx + i));
        size_t n = cx;
        if (h.device == Device::kFile) {
          if (cx == 0) {
            h.file->truncate();
          } else {
            n = h.file->write(bytes);
          }
        } else if (h.device == Device::kConsole) {
          for (uint8_t c : bytes) show(c, Controls::kDos);
        }
        r.r[kRegAX] = static_cast<uint16_t>(n);
        break;
      }
      case 0x41:
        files_.remove(name(), HostFiles::Reach::kFolder);
        break;
      case 0x42: {  // move the position: AL from the start, the position or the end by CX:DX
        Handle& h = handle();
        const uint8_t whence = regAL(r);
        if (whence > 2) throw FileError{kDosInvalidFunction};
        uint32_t at = 0;
        if (h.device == Device::kFile) {
          const auto offset = static_cast<int32_t>(static_cast<uint32_t>(cx) << 16 | dx);
          at = h.file->seek(offset, whence);
        }
        r.r[kRegAX] = static_cast<uint16_t>(at);
        r.r[kRegDX] = static_cast<uint16_t>(at >> 16);
        break;
      }
      default:
        return notProvided(0x21, function);
    }
    succeed(r);
  } catch (const FileError& e) {
    fail(r, e.code);
  }
  return InterruptAction::kHandled;
}

}  // namespace dbg
