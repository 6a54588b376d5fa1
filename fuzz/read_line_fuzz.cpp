// readLine and atEnd over arbitrary file contents, compared line by line with
// a model of the rule: a line runs to a CR, one LF right after the CR is
// consumed, a lone LF stays in the line (readSourceLine: a lone LF ends the
// line too), NULs are dropped, a Ctrl-Z ends the
// line and the file, nothing left raises 62, a line past 32,767 characters
// raises 5. The first input byte picks how often atEnd is asked between
// reads, so repeated end tests must not move the position.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace {

constexpr char kCtrlZ = 26;

struct ModelFile {
  std::string_view bytes;
  bool lineFeedEnds = false;
  std::size_t pos = 0;

  bool atEnd() const { return pos == bytes.size() || bytes[pos] == kCtrlZ; }

  // The next line, or the error code readLine must raise.
  std::pair<std::string, int> readLine() {
    if (atEnd()) return {{}, 62};
    std::string line;
    while (pos < bytes.size()) {
      char c = bytes[pos];
      if (c == kCtrlZ) break;
      ++pos;
      if (c == '\r') {
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        break;
      }
      if (c == '\n' && lineFeedEnds) break;
      if (c == '\0') continue;
      if (line.size() == hexweld::kMaxString) return {{}, 5};
      line += c;
    }
    return {line, 0};
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enterScratchFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int endTests = data[0] % 3;          // 0, 1 or 2 atEnd calls before each read
  const bool source = data[0] / 3 % 2 == 1;  // readSourceLine instead of readLine
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::putFile("input.txt", bytes);

  hexweld::closeAll();
  hexweld::openInput(1, "input.txt");
  ModelFile model{bytes, source};
  for (int lines = 0;; ++lines) {
    for (int k = 0; k < endTests; ++k)
      fuzz::check(hexweld::atEnd(1) == model.atEnd(), "atEnd differs from the rule", bytes);
    auto [expected, code] = model.readLine();
    std::optional<std::string> got;
    int raised = 0;
    try {
      got = source ? hexweld::readSourceLine(1) : hexweld::readLine(1);
    } catch (const hexweld::RuntimeError& e) {
      raised = e.code;
    }
    if (raised != code) {
      std::fprintf(stderr, "line %d: raised %d, expected %d\n", lines, raised, code);
      fuzz::fail("readLine raised the wrong error", bytes);
    }
    if (code != 0) break;
    fuzz::check(*got == expected, "readLine gave another line than the rule", *got);
    // Nothing the model leaves in a line can end one: no CR, no NUL, no Ctrl-Z.
    fuzz::check(got->find_first_of(std::string_view("\r\0\x1a", 3)) == std::string::npos,
                "a line holds a CR, NUL or Ctrl-Z", *got);
    fuzz::check(!source || got->find('\n') == std::string::npos, "a source line holds an LF", *got);
  }
  hexweld::closeAll();
  return 0;
}
