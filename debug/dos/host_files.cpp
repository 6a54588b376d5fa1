/*
 * Takes DOS names apart, recognises device names and supplies the objects that stand for NUL and
 * CON, all without touching the disk. A platform's HostFiles splits a name with splitDosName, asks
 * deviceOf about the leaf, and turns a device answer into an object with deviceFile or
 * deviceReplacement. Refusals leave as FileError rather than as null pointers. Nothing is
 * remembered between calls.
 */
#include "dos/host_files.h"

#include "common/dos_names.h"

namespace dbg {

std::vector<uint8_t> HostFiles::readAll(HostFile& file) {
  std::vector<uint8_t> bytes;
  uint8_t block[1 << 14];
  for (;;) {
    const size_t n = file.read(block);
    if (n == 0) break;
    // The size is tested after the append, so 64 full blocks (1048576 bytes) still go on and the
    // 65th ends the loop.
    bytes.insert(bytes.end(), block, block + n);
    // Beyond a megabyte nothing fits in memory anyway.
    if (bytes.size() > (1u << 20)) break;
  }
  return bytes;
}

std::unique_ptr<HostFile> NoHostFiles::open(std::string_view, Access, Reach) {
  throw FileError{kDosAccessDenied};
}
std::unique_ptr<HostFile> NoHostFiles::create(std::string_view, Reach) {
  throw FileError{kDosAccessDenied};
}
void NoHostFiles::remove(std::string_view, Reach) { throw FileError{kDosAccessDenied}; }
std::unique_ptr<HostReplacement> NoHostFiles::replace(std::string_view, Reach) {
  throw FileError{kDosAccessDenied};
}

namespace {

// NUL: reads as empty, takes every write.
class NulFile : public HostFile {
 public:
  size_t read(std::span<uint8_t>) override { return 0; }
  size_t write(std::span<const uint8_t> from) override { return from.size(); }
  uint32_t seek(int64_t, int) override { return 0; }
  void truncate() override {}
};

// Inherits the empty read and the swallowed write, so the flag is all that tells it from NUL;
// callers must test isConsole() before they use it.
class ConsoleFile : public NulFile {
 public:
  bool isConsole() const override { return true; }
};

class NulReplacement : public HostReplacement {
 public:
  explicit NulReplacement(bool console) : console_(console) {}
  size_t write(std::span<const uint8_t> from) override { return from.size(); }
  void commit() override {}
  bool isConsole() const override { return console_; }

 private:
  bool console_;
};

}  // namespace

std::unique_ptr<HostFile> deviceFile(DosDevice device) {
  if (device == DosDevice::kNul) return std::make_unique<NulFile>();
  if (device == DosDevice::kConsole) return std::make_unique<ConsoleFile>();
  throw FileError{kDosAccessDenied};
}

std::unique_ptr<HostReplacement> deviceReplacement(DosDevice device) {
  if (device == DosDevice::kRefused) throw FileError{kDosAccessDenied};
  // kNone would also get a discarding object here, so the caller has to rule it out first, as
  // FolderFiles::replace does.
  return std::make_unique<NulReplacement>(device == DosDevice::kConsole);
}

DosName splitDosName(std::string_view name, HostFiles::Reach reach,
                     const std::function<void(const std::string&, bool)>& checkPart) {
  if (name.empty()) throw FileError{kDosFileNotFound};
  if (name.front() == '\\' || name.front() == '/') throw FileError{kDosAccessDenied};
  // Starting with one empty part keeps back() valid, and each separator opens another.
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (c == '\\' || c == '/') {
      parts.emplace_back();
      continue;
    }
    // Unsigned, so that bytes from 128 up are not negative and do not count as control characters.
    const auto u = static_cast<unsigned char>(c);
    // A drive ("C:") or a stream ("NAME:DATA") names another place; the rest
    // cannot stand in a DOS name.
    if (c == ':') throw FileError{kDosAccessDenied};
    if (u < 32 || u == 127 || std::string_view("\"+,;<=>[]|*?").find(c) != std::string_view::npos)
      throw FileError{kDosPathNotFound};
    parts.back() += c;
  }
  if (reach == HostFiles::Reach::kFolder && parts.size() > 1) throw FileError{kDosAccessDenied};
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // An empty last part comes from a trailing separator ("SUB\" is file not found), an empty
    // earlier one from a doubled separator ("A\\B" is path not found).
    if (parts[i].empty()) throw FileError{last ? kDosFileNotFound : kDosPathNotFound};
    if (parts[i] == "." || parts[i] == "..") throw FileError{kDosAccessDenied};
    if (checkPart) checkPart(parts[i], last);
  }
  DosName split;
  split.leaf = std::move(parts.back());
  parts.pop_back();
  split.folders = std::move(parts);
  return split;
}

DosDevice deviceOf(std::string_view component) {
  // Cut at the first dot: "CON.A.B" gives "con"; without a dot the whole component is kept.
  const std::string base = dosname::lowerCase(component.substr(0, component.find('.')));
  if (base == "nul") return DosDevice::kNul;
  if (base == "con") return DosDevice::kConsole;
  if (base == "aux" || base == "prn") return DosDevice::kRefused;
  const bool port = base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt"));
  // The first letter picks the range: COM ends at 4, LPT at 3, so "lpt4" is an ordinary name.
  if (port && base[3] >= '1' && base[3] <= (base[0] == 'c' ? '4' : '3')) return DosDevice::kRefused;
  return DosDevice::kNone;
}

}  // namespace dbg
