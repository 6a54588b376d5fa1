#include "dos/host_files.h"

namespace dbg {

std::vector<uint8_t> HostFiles::readAll(std::string_view name) {
  std::unique_ptr<HostFile> file = open(name, Access::kRead, Reach::kBelow);
  std::vector<uint8_t> bytes;
  uint8_t block[1 << 14];
  for (;;) {
    const size_t n = file->read(block);
    if (n == 0) break;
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

}  // namespace dbg
