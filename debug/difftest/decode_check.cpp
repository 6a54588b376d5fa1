#include "decode_check.h"

#include <algorithm>

#include "canon.h"

namespace difftest {
namespace {

bool isDb(const Item& item) {
  std::string m = item.text.substr(0, item.text.find(' '));
  return m == "DB" || m == "db";
}

bool prefixOnly(const Item& item) {
  return !item.bytes.empty() && prefixCount(item.bytes) == item.bytes.size();
}

// Length of an ESC instruction at bytes[at]: opcode, ModRM, displacement.
size_t escLength(const Bytes& bytes, size_t at) {
  uint8_t modrm = at + 1 < bytes.size() ? bytes[at + 1] : 0;
  int mod = modrm >> 6, rm = modrm & 7;
  if (mod == 1) return 3;
  if (mod == 2 || (mod == 0 && rm == 6)) return 4;
  return 2;
}

std::string describe(const Item& item) {
  return hex4(item.addr) + " " + hexBytes(item.bytes) + " \"" + item.text + "\"";
}

}  // namespace

OpcodeKind classify(const Bytes& bytes, size_t at) {
  if (at >= bytes.size()) return OpcodeKind::kUndefined;
  uint8_t op = bytes[at];
  uint8_t modrm = at + 1 < bytes.size() ? bytes[at + 1] : 0;
  int mod = modrm >> 6, reg = (modrm >> 3) & 7;
  if (op == 0x0F) return OpcodeKind::kUndocumented;  // POP CS: the 8086 alone runs it
  if ((op >= 0x60 && op <= 0x6F) || op == 0xC0 || op == 0xC1 || op == 0xC8 || op == 0xC9 ||
      op == 0xD6 || op == 0xF1)
    return OpcodeKind::kUndefined;
  switch (op) {
    case 0xFE:
      return reg >= 2 ? OpcodeKind::kUndefined : OpcodeKind::kDefined;
    case 0xFF:  // FF /7, and far CALL/JMP through a register
      return reg == 7 || (mod == 3 && (reg == 3 || reg == 5)) ? OpcodeKind::kUndefined
                                                              : OpcodeKind::kDefined;
    case 0x8F:
    case 0xC6:
    case 0xC7:
      return reg != 0 ? OpcodeKind::kUndefined : OpcodeKind::kDefined;
    case 0x8D:  // LEA, LES, LDS need a memory operand
    case 0xC4:
    case 0xC5:
      return mod == 3 ? OpcodeKind::kUndefined : OpcodeKind::kDefined;
    case 0x8C:
    case 0x8E:
      // Segment registers 4 to 7 are 0 to 3 again on the 8086.
      if (reg >= 4) return OpcodeKind::kUndocumented;
      return op == 0x8E && reg == 1 ? OpcodeKind::kUndocumented : OpcodeKind::kDefined;
    case 0x82:
      return OpcodeKind::kUndocumented;
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
      return reg == 6 ? OpcodeKind::kUndocumented : OpcodeKind::kDefined;
    case 0xF6:
    case 0xF7:
      return reg == 1 ? OpcodeKind::kUndocumented : OpcodeKind::kDefined;
  }
  return OpcodeKind::kDefined;
}

std::vector<Item> mergePrefixes(const std::vector<Item>& items) {
  std::vector<Item> out;
  for (size_t i = 0; i < items.size(); ++i) {
    Item merged = items[i];
    size_t j = i;
    while (prefixOnly(items[j]) && j + 1 < items.size() && !isDb(items[j + 1]) &&
           items[j + 1].addr == items[j].addr + items[j].bytes.size()) {
      ++j;
      merged.bytes.insert(merged.bytes.end(), items[j].bytes.begin(), items[j].bytes.end());
      merged.text += " " + items[j].text;
    }
    i = j;
    out.push_back(std::move(merged));
  }
  return out;
}

std::string checkItem(const Item& item, const Bytes& memory, const Insn& reference) {
  const Bytes& b = item.bytes;
  if (b.empty() || b.size() > memory.size() || !std::equal(b.begin(), b.end(), memory.begin()))
    return describe(item) + ": listed bytes are not the bytes in memory (" +
           hexBytes(Bytes(memory.begin(), memory.begin() + std::min<size_t>(8, memory.size()))) +
           "...)";
  if (isDb(item)) {
    if (b.size() != 1) return describe(item) + ": DB should cover one byte";
    std::string value = item.text.substr(2);
    value.erase(0, value.find_first_not_of(' '));
    if (value != hex2(b[0])) return describe(item) + ": DB shows another value";
    if (!isPrefixByte(b[0]) && classify(memory, 0) != OpcodeKind::kDefined) return "";
    return describe(item) + ": shown as DB, but objdump decodes \"" + reference.text + "\"";
  }
  size_t k = prefixCount(b);
  Insn expected = reference;
  if (k == b.size()) {  // prefixes alone, before DB or the end
    expected.bytes = b;
    expected.text = "";
  } else if (classify(memory, k) == OpcodeKind::kUndefined) {
    return describe(item) + ": decodes an opcode the 8086 does not have (objdump: \"" +
           reference.text + "\"), expected DB";
  } else if (memory[k] == 0x9B && reference.bytes.size() > k + 1) {
    // objdump joins WAIT to the 8087 instruction after it; DEBUG lists it alone.
    expected.bytes.assign(memory.begin(), memory.begin() + k + 1);
    expected.text = "fwait";
  } else if (memory[k] >= 0xD8 && memory[k] <= 0xDF) {
    expected.bytes.assign(memory.begin(), memory.begin() + k + escLength(memory, k));
  } else if (memory[k] == 0x0F) {
    expected.bytes.assign(memory.begin(), memory.begin() + k + 1);  // POP CS
  }
  std::string want = canonObjdump(expected, item.addr);
  std::string got = canonDebug(item.text);
  if (b.size() != expected.bytes.size() || got != want)
    return describe(item) + ": expected " + hexBytes(expected.bytes) + " \"" + want +
           "\" (objdump: \"" + reference.text + "\"), got \"" + got + "\"";
  return "";
}

}  // namespace difftest
