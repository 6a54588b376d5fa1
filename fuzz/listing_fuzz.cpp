// The listing scan and the hex extraction over arbitrary listing files. The
// input's first byte gives lineCount (0 to 63), the rest is the listing file
// as the debugger would have written it. The debugger itself is not run:
// COMSPEC names a stand-in interpreter that copies the input into place as
// the listing. Both phases run as hexweld runs them, through
// the files in a scratch folder, and are compared with a model:
//   - the instruction file holds, trimmed and CR LF-ended, every line after
//     the first one beginning "-u", except "-u" lines, up to a line that is
//     exactly "q";
//   - the rejected prompts: before the first "-u" line and after the "-a"
//     echo, each address prompt takes one line, and a marker ("^" ... "Error")
//     names the prompt before it; the prompts are counted;
//   - the hex file is the byte columns (positions 11 to 24, trimmed) of the
//     first lineCount + 1 instruction lines, joined, with no line end, up to
//     the first column that is not one or more hexadecimal digit pairs, whose
//     line the extraction returns;
//   - an empty listing, or too few instruction lines, raises 62; a listing
//     line past 32,767 characters raises 5; nothing else is raised.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "debugger/capture.h"
#include "debugger/exchange_files.h"
#include "debugger/hex_extract.h"
#include "debugger/listing_scan.h"
#include "debugger/script.h"
#include "fuzz_support.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace {

using fuzz::kPlacedListing;

constexpr char kCtrlZ = 26;

std::string modelTrim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

// The lines readLine gives for `bytes`, or the error it raises first.
struct Lines {
  std::vector<std::string> lines;
  int error = 0;
};

Lines modelLines(std::string_view bytes) {
  Lines out;
  std::size_t pos = 0;
  auto atEnd = [&] { return pos == bytes.size() || bytes[pos] == kCtrlZ; };
  // As the scan reads: the first read always happens, then one per line
  // while the file is not at its end.
  do {
    if (atEnd()) {
      out.error = 62;
      return out;
    }
    std::string line;
    while (pos < bytes.size() && bytes[pos] != kCtrlZ) {
      char c = bytes[pos++];
      if (c == '\r') {
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        break;
      }
      if (c == '\0') continue;
      if (line.size() == hexweld::kMaxString) {
        out.error = 5;
        return out;
      }
      line += c;
    }
    out.lines.push_back(line);
  } while (!atEnd());
  return out;
}

bool isAddressPrompt(std::string_view line) {
  if (line.size() < 9 || line[4] != ':') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
    if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
  return true;
}

struct ScanModel {
  std::string instructions;  // the instruction file's bytes
  std::vector<std::string> copied;
  std::vector<long> rejected;
  long prompts = 0;
};

ScanModel modelScan(const std::vector<std::string>& lines) {
  ScanModel m;
  bool copying = false;
  bool assembling = false;
  long prompts = 0;
  for (const std::string& raw : lines) {
    std::string line = modelTrim(raw);
    bool unassemble = line.rfind("-u", 0) == 0;
    if (!copying && !unassemble) {
      if (line.rfind("-a", 0) == 0) {
        assembling = true;
      } else if (assembling && isAddressPrompt(line)) {
        ++prompts;
      } else if (line.rfind("^", 0) == 0 && line.find("Error") != std::string::npos) {
        if (m.rejected.empty() || m.rejected.back() != prompts) m.rejected.push_back(prompts);
      }
    }
    if (line == "q") break;
    if (copying && !unassemble) {
      m.copied.push_back(line);
      m.instructions += line + "\r\n";
    }
    if (unassemble) copying = true;
  }
  m.prompts = prompts;
  return m;
}

bool isHexPairs(const std::string& piece) {
  if (piece.empty() || piece.size() % 2 != 0) return false;
  for (char c : piece)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string modelPiece(const std::string& line) {
  if (line.size() < 11) return {};
  return modelTrim(std::string_view(line).substr(10, 14));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const long lineCount = data[0] % 64;
  std::string_view listing(reinterpret_cast<const char*>(data) + 1, size - 1);

  hexweld::closeAll();
  std::remove(std::string(hexweld::kInstructionFile).c_str());
  fuzz::putFile(kPlacedListing, listing);
  hexweld::openOutput(hexweld::kHexChannel, hexweld::kHexFile);

  Lines lines = modelLines(listing);
  ScanModel model = modelScan(lines.lines);
  std::vector<long> rejected;
  std::vector<hexweld::Rejection> rejections;
  long prompts = 0;
  try {
    const hexweld::AssembleEcho echo = hexweld::runDebugger();
    rejected = echo.rejectedPrompts;
    rejections = echo.rejections;
    prompts = echo.prompts;
  } catch (const hexweld::RuntimeError& e) {
    // The scan stops at the first line it cannot read; a "q" before that
    // line would have ended it without the error.
    bool stoppedEarly = false;
    for (const std::string& l : lines.lines) stoppedEarly |= modelTrim(l) == "q";
    if (e.code != lines.error || lines.error == 0 || stoppedEarly) {
      std::fprintf(stderr, "raised %d, expected %d\n", e.code, lines.error);
      fuzz::fail("the listing scan raised an unexpected error", listing);
    }
    hexweld::closeAll();
    return 0;
  }
  bool quitSeen = false;
  for (const std::string& l : lines.lines) quitSeen |= modelTrim(l) == "q";
  fuzz::check(lines.error == 0 || quitSeen, "the listing scan missed an error", listing);
  fuzz::check(fuzz::fileBytes(std::string(hexweld::kInstructionFile)) == model.instructions,
              "the instruction file differs from the scan rule", listing);
  fuzz::check(rejected == model.rejected, "the rejected prompts differ", listing);
  fuzz::check(prompts == model.prompts, "the count of address prompts differs", listing);

  // The report names one line per rejected prompt, whatever the numbers,
  // each followed by at most a caret line and a hint line.
  fuzz::check(rejections.size() == rejected.size(), "rejections and rejected prompts differ");
  for (std::size_t i = 0; i < rejections.size(); ++i) {
    fuzz::check(rejections[i].prompt == rejected[i], "a rejection has another prompt", listing);
    fuzz::check(rejections[i].stop.column >= -1, "a rejection has a negative column", listing);
  }
  std::vector<long> sourceLines;
  for (long k = 1; k <= lineCount; ++k) sourceLines.push_back(k * 2);
  long lastAsked = 0;
  const hexweld::KeptText text = [&](long n) {
    fuzz::check(n >= 1 && n <= lineCount && n >= lastAsked,
                "the rejection report asked for another kept line", listing);
    lastAsked = n;
    return "line " + std::to_string(n);
  };
  std::vector<std::string> report;
  hexweld::rejectionReport(rejections, sourceLines, text,
                           [&](std::string_view line) { report.emplace_back(line); });
  std::size_t named = 0;
  for (const std::string& l : report)
    named += l.starts_with("Line ") || l == "DEBUG rejected a line of its script";
  fuzz::check(named == rejected.size() && report.size() <= 3 * rejected.size(),
              "the rejection report has another number of lines");

  // The pieces in order until the first that is not whole hexadecimal
  // digit pairs (its line is returned, nothing more is written) or until the
  // instruction lines run out (62).
  std::string expectedHex;
  std::optional<std::string> expectedBad;
  int expectedError = 0;
  for (long k = 0; k <= lineCount; ++k) {
    if (k >= static_cast<long>(model.copied.size())) {
      expectedError = 62;
      break;
    }
    const std::string piece = modelPiece(model.copied[k]);
    if (!isHexPairs(piece)) {
      expectedBad = model.copied[k];
      break;
    }
    expectedHex += piece;
  }
  int raised = 0;
  std::optional<std::string> bad;
  try {
    bad = hexweld::extractHex(lineCount);
  } catch (const hexweld::RuntimeError& e) {
    raised = e.code;
  }
  if (raised != expectedError) {
    std::fprintf(stderr, "raised %d, expected %d\n", raised, expectedError);
    fuzz::fail("the hex extraction raised the wrong error", listing);
  }
  hexweld::closeAll();
  if (expectedError != 0) return 0;
  fuzz::check(bad == expectedBad, "the hex extraction named another line as no machine code",
              bad.value_or("(none)"));
  fuzz::check(fuzz::fileBytes(std::string(hexweld::kHexFile)) == expectedHex,
              "the hex file differs from the byte columns", listing);
  return 0;
}
