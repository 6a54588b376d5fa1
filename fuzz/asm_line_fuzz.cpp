// The assembler on single lines of arbitrary text. For every line:
//   - a failure names a column inside the line (or just past its end);
//   - an assembled item has at least 1 byte, at most kMaxDataBytes for a DB
//     or DW line and kMaxPrefixes plus 6 for an instruction (the listing
//     shows longer items in pieces), and does not run past the end of the
//     segment;
//   - an assembled instruction decodes to an item of the same length, and
//     the decoded text assembles to the same bytes' listing again (the text
//     is stable after one round).
// Names used as values are labels of a made-up table: by a hash of the name,
// undefined, defined further on (a stand-in value, as at a terminal), or
// defined with a value. A line that waited for labels is assembled again with
// them defined: it must give an item of the same length (filling in a label
// moves nothing) or an error inside the line; its listing round trip is left
// out, as its long forms list like short ones.
// The first two input bytes give the address; the rest is the line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "fuzz_support.h"
#include "isa/assembler.h"
#include "isa/decoder.h"
#include "isa/encoder.h"
#include "isa/formatter.h"

namespace {

// The item's text as the listing writes it, LONG marks included.
std::string listingText(dbg::Instruction inst) {
  dbg::markLongOperands(inst);
  dbg::InstructionText t;
  if (dbg::formatInstruction(inst, t) != dbg::FormatStatus::kOk) return "(no row)";
  return t.mnemonic + " " + t.operands;
}

uint16_t hashOf(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<uint16_t>(h ^ h >> 16);
}

// The made-up labels: `late` gives the values of those defined further on.
class FuzzNames : public dbg::NameResolver {
 public:
  explicit FuzzNames(bool late) : late_(late) {}
  dbg::NameValue resolve(std::string_view name) override {
    const uint16_t h = hashOf(name);
    switch (h & 3) {
      case 0:
        return {};
      case 1:
        waited = true;
        return late_ ? dbg::NameValue{true, static_cast<uint16_t>(h >> 4), true, false}
                     : dbg::NameValue{true, 0, true, true};
      default:
        return {true, static_cast<uint16_t>(h >> 2), false, false};
    }
  }
  bool waited = false;

 private:
  bool late_;
};

std::string hexOf(const uint8_t* bytes, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) dbg::appendHex2(out, bytes[i]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t address = static_cast<uint16_t>(data[0] | data[1] << 8);
  std::string_view line(reinterpret_cast<const char*>(data) + 2, size - 2);
  FuzzNames names(false);
  dbg::AssembleResult r = dbg::assembleLine(line, address, std::nullopt, &names);
  {
    // The same line with its quoted text taken as UTF-8 for CP437: where no
    // quoted byte is above 7F, or the quoted bytes are not UTF-8, nothing
    // changes; a character written as UTF-8 never gives more bytes.
    FuzzNames utf8Names(false);
    const dbg::AssembleResult u =
        dbg::assembleLine(line, address, std::nullopt, &utf8Names, dbg::TextCoding::kUtf8);
    fuzz::check(u.ok || static_cast<std::size_t>(u.errorColumn) <= line.size(),
                "the error column lies outside the line", line);
    fuzz::check(u.missing == 0 || !u.ok, "a line with a missing character assembled", line);
    bool high = false;
    char quote = 0;
    for (char c : line) {
      if (quote) {
        if (c == quote) quote = 0;
        high |= static_cast<unsigned char>(c) >= 0x80;
      } else if (c == ';') {
        break;
      } else if (c == '\'' || c == '"') {
        quote = c;
      }
    }
    if (!high || !cp437::quotedTextIsUtf8(line)) {
      fuzz::check(u.ok == r.ok && u.bytes == r.bytes && (u.ok || u.errorColumn == r.errorColumn),
                  "UTF-8 changed a line whose quoted text it does not convert", line);
    } else if (u.ok && r.ok && r.kind != dbg::ItemKind::kInstruction) {
      fuzz::check(u.length() <= r.length(), "UTF-8 text gave more bytes than its bytes", line);
    }
  }
  if (!r.ok) {
    fuzz::check(r.errorColumn >= 0 && static_cast<std::size_t>(r.errorColumn) <= line.size(),
                "the error column lies outside the line", line);
    return 0;
  }
  if (r.empty) return 0;
  const int most = r.kind == dbg::ItemKind::kBytes || r.kind == dbg::ItemKind::kWords
                       ? dbg::kMaxDataBytes
                       : dbg::kMaxPrefixes + 6;
  if (r.length() < 1 || r.length() > most) {
    std::fprintf(stderr, "assembled length %d\n", r.length());
    fuzz::fail("an assembled item is longer than a line can give", line);
  }
  fuzz::check(address + r.length() <= 0x10000, "an item runs past the end of the segment", line);
  if (names.waited) {
    FuzzNames known(true);
    dbg::AssembleResult late = dbg::assembleLine(line, address, std::nullopt, &known);
    if (late.ok && late.length() != r.length()) {
      std::fprintf(stderr, "assembled %d bytes, %d with the labels defined\n", r.length(),
                   late.length());
      fuzz::fail("filling in a label changed the item's length", line);
    }
    fuzz::check(late.ok || static_cast<std::size_t>(late.errorColumn) <= line.size(),
                "the error column lies outside the line", line);
  }
  if (r.kind != dbg::ItemKind::kInstruction) return 0;

  // Decode from a copy padded with zeros, as the segment holds after the item.
  uint8_t bytes[dbg::kDecodeWindow] = {};
  for (int i = 0; i < r.length(); ++i) bytes[i] = r.bytes[i];
  dbg::Instruction inst = dbg::decodeItem(bytes, address, r.kind, r.length());
  if (inst.length != r.length()) {
    std::fprintf(stderr, "assembled %s, decoded length %d\n", hexOf(bytes, r.length()).c_str(),
                 inst.length);
    fuzz::fail("an assembled instruction decodes to another length", line);
  }
  if (names.waited) return 0;
  const std::string text = listingText(inst);
  dbg::AssembleResult again = dbg::assembleLine(text, address);
  if (!again.ok || again.length() != r.length()) {
    std::fprintf(stderr, "assembled %s, listed as '%s', which %s\n",
                 hexOf(bytes, r.length()).c_str(), text.c_str(),
                 again.ok ? "assembles to another length" : "does not assemble");
    fuzz::fail("the listing of an assembled line does not assemble back", line);
  }
  uint8_t bytes2[dbg::kDecodeWindow] = {};
  for (int i = 0; i < again.length(); ++i) bytes2[i] = again.bytes[i];
  const std::string text2 =
      listingText(dbg::decodeItem(bytes2, address, again.kind, again.length()));
  if (text2 != text) {
    std::fprintf(stderr, "'%s' -> %s -> '%s'\n", text.c_str(),
                 hexOf(bytes2, again.length()).c_str(), text2.c_str());
    fuzz::fail("the listing text is not stable after one round", line);
  }
  return 0;
}
