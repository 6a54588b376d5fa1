// The whole conversion of an arbitrary source, with the project's debug as the
// debugger: hexweld's script phase writes the script, debug's session (run in
// this process) turns it into the listing, and hexweld's scan, checks and hex
// extraction take it from there, as they do in a real run (the command line
// itself runs a stand-in interpreter through COMSPEC that puts that listing
// in place).
// The result is compared with assembling the kept source lines as one block
// (labels included), as debug takes them from a file:
//   - no kept line holds a CR or LF: each of them ends a source line;
//   - when every kept line assembles, hexweld must accept the listing, and its hex string must be
//   those lines' bytes in
//     order, followed by the byte column of one more listing line;
//   - otherwise hexweld must refuse (a report, or the trap), never write a
//     hex string for a loader; so it must too when a kept line's item takes
//     more bytes than one listing line shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/capture.h"
#include "debugger/exchange_files.h"
#include "debugger/hex_extract.h"
#include "debugger/listing_scan.h"
#include "debugger/script.h"
#include "fuzz_support.h"
#include "isa/assembler.h"
#include "isa/block_assembler.h"
#include "isa/formatter.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "session/session.h"

namespace {

using fuzz::kPlacedListing;

// What hexweld made of the run: a hex string for the loader, or a refusal.
struct Outcome {
  std::optional<std::string> hex;
  std::string why;  // the report or the trapped code, when refused
};

Outcome convert(hexweld::Script& script) {
  Outcome o;
  try {
    hexweld::openInput(hexweld::kSourceChannel, "prog.asm");
    // The steps of runConversion up to the loader, with the debugger's
    // session in between.
    script = hexweld::writeScript();
    std::istringstream in(fuzz::fileBytes(std::string(hexweld::kScriptFile)));
    std::ostringstream out;
    dbg::Session(in, out).run();
    fuzz::putFile(kPlacedListing, out.str());

    const hexweld::AssembleEcho echo = hexweld::runDebugger();
    std::vector<std::string> report = hexweld::promptCountReport(echo.prompts, script.lineCount);
    const hexweld::KeptText text = hexweld::ScriptLines(script.lineCount);
    const hexweld::ReportLine keep = [&](std::string_view line) { report.emplace_back(line); };
    if (report.empty()) hexweld::rejectionReport(echo.rejections, script.sourceLines, text, keep);
    if (report.empty()) hexweld::longItemReport(echo.promptOffsets, script.sourceLines, text, keep);
    hexweld::closeChannel(hexweld::kScriptChannel);
    if (!report.empty()) {
      o.why = report.front();
      return o;
    }
    if (std::optional<std::string> bad = hexweld::extractHex(script.lineCount)) {
      o.why = "no machine code in: " + *bad;
      return o;
    }
    hexweld::closeAll();
    o.hex = fuzz::fileBytes(std::string(hexweld::kHexFile));
  } catch (const hexweld::RuntimeError& e) {
    o.why = "error " + std::to_string(e.code);
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The source check lets no empty source through.
  if (size == 0) return 0;
  std::string_view source(reinterpret_cast<const char*>(data), size);
  hexweld::closeAll();
  for (std::string_view temp :
       {hexweld::kHexFile, hexweld::kScriptFile, hexweld::kListingFile, hexweld::kInstructionFile})
    std::remove(std::string(temp).c_str());
  fuzz::putFile("prog.asm", source);

  hexweld::Script script;
  const Outcome o = convert(script);
  hexweld::closeAll();

  // The kept lines as one block from address 0.
  std::string expected;
  bool assembles = true;       // every line assembled
  bool oneItemPerLine = true;  // each kept line gave exactly one item
  bool longItem = false;       // an item takes more than one listing line shows
  std::vector<dbg::BlockLine> block;
  const hexweld::KeptText keptText = hexweld::ScriptLines(script.lineCount);
  for (long n = 1; n <= script.lineCount; ++n) {
    std::string text = keptText(n);
    fuzz::check(text.find_first_of("\r\n") == std::string::npos, "a kept line holds a line end",
                source);
    block.push_back({std::move(text), 0, {}});
  }
  hexweld::closeChannel(hexweld::kScriptChannel);
  dbg::LabelTable labels;
  dbg::assembleBlock(block, 0, labels);
  for (const dbg::BlockLine& line : block) {
    const dbg::AssembleResult& r = line.result;
    if (!r.ok) assembles = false;
    if (r.empty || r.length() == 0) oneItemPerLine = false;
    if (r.length() > hexweld::kMaxListedItemBytes) longItem = true;
    for (int i = 0; i < r.length(); ++i) dbg::appendHex2(expected, r.bytes[i]);
  }

  if (!assembles) {
    if (o.hex)
      std::fprintf(stderr, "hexweld accepted a source whose lines do not all assemble: %s\n",
                   o.hex->c_str());
    fuzz::check(!o.hex, "a source that does not assemble gave a hex string", source);
    return 0;
  }
  if (longItem) {
    fuzz::check(!o.hex, "a line of more than one listing line's bytes gave a hex string", source);
    return 0;
  }
  if (!o.hex) {
    // A source whose first byte is Ctrl-Z has no line to read (62); every
    // other source of lines that assemble must convert.
    const bool ctrlZ = source[0] == '\x1a' && o.why == "error 62";
    if (!ctrlZ && !longItem) {
      std::fprintf(stderr, "refused: %s\n", o.why.c_str());
      fuzz::fail("a source whose lines all assemble was refused", source);
    }
    return 0;
  }
  // The code must be there whole; after it one more listing line (more when
  // lines gave no item).
  const std::string& hex = *o.hex;
  const std::size_t extra = hex.size() - std::min(hex.size(), expected.size());
  if (hex.compare(0, expected.size(), expected) != 0 ||
      (oneItemPerLine && (extra > 14 || extra % 2 != 0))) {
    std::fprintf(stderr, "hex      %s\nexpected %s + one more item\n", hex.c_str(),
                 expected.c_str());
    fuzz::fail("the hex string is not the source's bytes and one more item", source);
  }
  return 0;
}
