// Random programs under g with the DOS attached and the file functions turned
// off (NoHostFiles: every name is refused, nothing reaches the disk).
// Input: one byte N, N bytes of code loaded at 0B3C:0100, then the rest: the
// session's input after "g =100", so that the program's key and line calls,
// and any commands after it (n, l, w among them), read random text.
// Every run must end within the step bound, and every stop the DOS asked for
// must have been taken and reported by the session.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "dos/dos.h"
#include "dos/host_files.h"
#include "fuzz_support.h"
#include "session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t codeSize = std::min<size_t>(data[0], size - 1);
  const std::string rest(reinterpret_cast<const char*>(data) + 1 + codeSize, size - 1 - codeSize);
  std::istringstream in("g =100\r\n" + rest + "\r\nn x.com\r\nw\r\nl\r\nq\r\n");
  std::ostringstream out;
  dbg::Session session(in, out);
  dbg::NoHostFiles files;
  dbg::Dos dos(session.console(), files);
  session.attach(dos);
  session.setStepLimit(3000);
  for (size_t i = 0; i < codeSize; ++i) {
    session.memory().write8(dbg::kStartSegment, static_cast<uint16_t>(0x100 + i), data[1 + i]);
  }
  session.run();
  fuzz::check(!dos.takeStop(), "a stop of the DOS was never reported", out.str());
  return 0;
}
