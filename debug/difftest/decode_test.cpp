// debug's unassembler against objdump: every one-byte opcode with ModRM bytes
// for each reg field and each addressing shape, and seeded random byte streams
// decoded from start to end; then the random streams' listings assembled again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <random>

#include "binutils.h"
#include "canon.h"
#include "decode_check.h"
#include "session.h"

namespace difftest {
namespace {

constexpr uint16_t kOpcodeBase = 0x0800;
constexpr size_t kVariantLength = 6;  // opcode, ModRM, up to four displacement/immediate bytes
constexpr size_t kVariants = 40;      // 8 reg fields x 5 addressing shapes
constexpr int kSeeds = 8;
constexpr uint16_t kStreamLength = 0x800;
constexpr size_t kPadding = 16;  // NOPs after the bytes under test

// The bytes objdump sees from `off` on: the prefixes there and the longest
// instruction after them (opcode, ModRM, displacement, immediate), plus one.
Bytes windowAt(const Bytes& memory, size_t off) {
  size_t end = off;
  while (end < memory.size() && isPrefixByte(memory[end])) ++end;
  end = std::min(memory.size(), end + 7);
  return Bytes(memory.begin() + off, memory.begin() + end);
}

// Opcode `op` followed by ModRM with reg field v/5 in one of five shapes: a
// direct address, [BX+SI], [BP+SI] with a negative disp8, [BX] with a disp16
// above 8000, and a register; the trailing bytes serve as immediates.
Bytes variant(int op, size_t v) {
  uint8_t reg = static_cast<uint8_t>((v / 5) << 3);
  switch (v % 5) {
    case 0:
      return {uint8_t(op), uint8_t(reg | 6), 0x34, 0x12, 0x78, 0x56};
    case 1:
      return {uint8_t(op), uint8_t(reg | 0), 0x34, 0x12, 0x78, 0x56};
    case 2:
      return {uint8_t(op), uint8_t(0x40 | reg | 2), 0xF0, 0x12, 0x34, 0x56};
    case 3:
      return {uint8_t(op), uint8_t(0x80 | reg | 7), 0x00, 0x90, 0x7F, 0x81};
    default:
      return {uint8_t(op), uint8_t(0xC0 | reg | (7 - v / 5)), 0x81, 0x7E, 0x33, 0x44};
  }
}

uint16_t variantAddr(int op, size_t v) {
  return static_cast<uint16_t>(kOpcodeBase + (op * kVariants + v) * kVariantLength);
}

uint16_t streamBase(int seed) { return static_cast<uint16_t>(0x1000 * seed); }

// The stream for a seed; the C++ standard fixes mt19937's output, so every platform agrees.
Bytes stream(int seed) {
  std::mt19937 gen(static_cast<uint32_t>(seed));
  Bytes b(kStreamLength);
  for (auto& x : b) x = static_cast<uint8_t>(gen() & 0xFF);
  return b;
}

std::vector<std::string> enterCommands(uint16_t addr, const Bytes& bytes) {
  std::vector<std::string> commands;
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::string c = "e" + hex4(addr + i);
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) c += " " + hex2(bytes[j]);
    commands.push_back(c);
  }
  return commands;
}

std::vector<const Block*> listBlocks(const std::vector<Block>& blocks) {
  std::vector<const Block*> u;
  for (const auto& b : blocks)
    if (!b.command.empty() && std::tolower(static_cast<unsigned char>(b.command[0])) == 'u')
      u.push_back(&b);
  return u;
}

// Known faults of debug's decoder, by opcode: "XX | reason" per line.
const std::map<int, std::string>& decodeGaps() {
  static const std::map<int, std::string> gaps = [] {
    std::map<int, std::string> m;
    std::ifstream in(DECODE_GAPS_FILE);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      size_t bar = line.find('|');
      if (bar == std::string::npos) continue;
      m[std::stoi(line.substr(0, bar), nullptr, 16)] =
          line.substr(line.find_first_not_of(' ', bar + 1));
    }
    return m;
  }();
  return gaps;
}

bool isDbItem(const Item& item) { return item.text.rfind("DB", 0) == 0; }

int opcodeOf(const Bytes& bytes) {
  size_t k = prefixCount(bytes);
  return k < bytes.size() ? bytes[k] : bytes.empty() ? -1 : bytes.back();
}

// Fails with `problems`; those at opcodes with a known gap only skip the test.
void report(const std::vector<std::pair<int, std::string>>& problems) {
  std::string known, unknown;
  for (const auto& [op, p] : problems) {
    auto it = decodeGaps().find(op);
    if (it != decodeGaps().end())
      known += p + " [known gap: " + it->second + "]\n";
    else
      unknown += p + "\n";
  }
  if (!unknown.empty()) {
    ADD_FAILURE() << unknown << (known.empty() ? "" : "and known gaps:\n" + known);
    return;
  }
  if (!known.empty()) GTEST_SKIP() << known;
}

struct OpcodeRun {
  std::vector<std::vector<std::pair<int, std::string>>> problems;  // per opcode
  std::string fatal;
};

const OpcodeRun& opcodeRun() {
  static const OpcodeRun run = [] {
    OpcodeRun r;
    r.problems.resize(256);
    try {
      std::vector<std::string> commands;
      std::vector<Bytes> chunks;
      for (int op = 0; op < 256; ++op)
        for (size_t v = 0; v < kVariants; ++v) {
          chunks.push_back(variant(op, v));
          auto e = enterCommands(variantAddr(op, v), chunks.back());
          commands.insert(commands.end(), e.begin(), e.end());
        }
      for (int op = 0; op < 256; ++op)
        for (size_t v = 0; v < kVariants; ++v)
          commands.push_back(std::string("u").append(hex4(variantAddr(op, v))).append(" L1"));
      auto blocks = runDebug(commands);
      auto lists = listBlocks(blocks);
      // A prefix runs on into the next variant's bytes, in debug's memory as
      // in what objdump is given.
      Bytes image;
      for (const auto& c : chunks) image.insert(image.end(), c.begin(), c.end());
      image.insert(image.end(), kPadding, 0x90);
      for (size_t i = 0; i < chunks.size(); ++i) chunks[i] = windowAt(image, i * kVariantLength);
      auto decoded = objdumpChunks(chunks);
      for (size_t i = 0; i < chunks.size(); ++i) {
        int op = static_cast<int>(i / kVariants);
        uint16_t addr = variantAddr(op, i % kVariants);
        std::string where = hex4(addr) + " " + hexBytes(variant(op, i % kVariants)) + ": ";
        if (i >= lists.size() || lists[i]->items.empty() || lists[i]->items[0].addr != addr) {
          r.problems[op].push_back({op, where + "not listed by u" + hex4(addr) + " L1"});
          continue;
        }
        if (decoded[i].empty()) throw std::runtime_error("objdump decoded nothing: " + where);
        std::string p = checkItem(lists[i]->items[0], chunks[i], decoded[i][0]);
        if (!p.empty()) r.problems[op].push_back({op, p});
      }
    } catch (const std::exception& e) {
      r.fatal = e.what();
    }
    return r;
  }();
  return run;
}

// One test per row of the opcode map: opcodes X0 to XF.
class OpcodeRow : public ::testing::TestWithParam<int> {};

TEST_P(OpcodeRow, DecodesLikeObjdump) {
  ASSERT_EQ(opcodeRun().fatal, "");
  std::vector<std::pair<int, std::string>> problems;
  for (int op = GetParam() * 16; op < GetParam() * 16 + 16; ++op)
    problems.insert(problems.end(), opcodeRun().problems[op].begin(),
                    opcodeRun().problems[op].end());
  report(problems);
}

INSTANTIATE_TEST_SUITE_P(AllOpcodes, OpcodeRow, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Op" + hex2(info.param * 16).substr(0, 1) + "x";
                         });

// Bytes entered at `base`, followed in memory by NOPs, listed and checked.
struct Region {
  uint16_t base;
  Bytes bytes;
};

struct RegionRun {
  std::vector<std::vector<std::pair<int, std::string>>> decode, roundTrip;  // per region
  std::string fatal;
};

// For the round trip, a zero displacement may be written or left out.
std::string withoutZeroDisp(std::string s) {
  for (size_t at; (at = s.find("+0x0]")) != std::string::npos;) s.erase(at, 4);
  return s;
}

struct Reassembled {
  Item item;            // what "u addr L1" lists after assembling the line
  std::string problem;  // or why there is nothing
};

// Assembles each item's text at the item's address and lists that place
// (items without text, from an earlier failure, are left out).
std::vector<Reassembled> reassemble(const std::vector<Item>& items) {
  std::vector<std::string> commands;
  std::vector<size_t> sent;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].text.empty()) continue;
    sent.push_back(i);
    commands.insert(commands.end(), {"a" + hex4(items[i].addr), items[i].text, "",
                                     "u" + hex4(items[i].addr) + " L1"});
  }
  auto blocks = runDebug(commands);
  std::vector<const Block*> assembles;
  for (const auto& b : blocks)
    if (!b.command.empty() && std::tolower(static_cast<unsigned char>(b.command[0])) == 'a')
      assembles.push_back(&b);
  auto lists = listBlocks(blocks);
  std::vector<Reassembled> out(items.size());
  for (size_t i = 0; i < items.size(); ++i) out[i].problem = "nothing to assemble";
  for (size_t k = 0; k < sent.size(); ++k) {
    Reassembled& r = out[sent[k]];
    const std::string& text = items[sent[k]].text;
    r.problem.clear();
    if (k >= assembles.size() || k >= lists.size())
      r.problem = "debug's output ends early";
    else if (!assembles[k]->prompts.empty() && assembles[k]->prompts[0].rejected)
      r.problem = "\"" + text + "\" rejected when assembled again";
    else if (lists[k]->items.empty())
      r.problem = "nothing listed after assembling \"" + text + "\"";
    else
      r.item = lists[k]->items[0];
  }
  return out;
}

// Lists every region, checks each item against objdump, then assembles the
// listing again (see below).
RegionRun checkRegions(const std::vector<Region>& regions) {
  RegionRun r;
  r.decode.resize(regions.size());
  r.roundTrip.resize(regions.size());
  try {
    const size_t n = regions.size();
    std::vector<Bytes> memories;
    std::vector<std::string> commands;
    for (const Region& region : regions) {
      memories.push_back(region.bytes);
      memories.back().insert(memories.back().end(), kPadding, 0x90);
      auto e = enterCommands(region.base, memories.back());
      commands.insert(commands.end(), e.begin(), e.end());
    }
    for (const Region& region : regions)
      commands.push_back("u" + hex4(region.base) + " L" + hex4(region.bytes.size()));
    auto blocks = runDebug(commands);
    auto lists = listBlocks(blocks);

    std::vector<std::vector<Item>> listed(n);
    std::vector<Bytes> windows;
    std::vector<std::pair<size_t, Item>> windowItems;
    for (size_t s = 0; s < n; ++s) {
      const Bytes& memory = memories[s];
      uint32_t at = regions[s].base, end = at + regions[s].bytes.size();
      if (s >= lists.size()) {
        r.decode[s].push_back({-1, "no listing"});
        continue;
      }
      for (const Item& item : lists[s]->items) {
        if (item.addr != at) {
          r.decode[s].push_back({-1, "listing jumps from " + hex4(at) + " to " + hex4(item.addr)});
          break;
        }
        listed[s].push_back(item);
        at += static_cast<uint32_t>(item.bytes.size());
        if (at >= end) break;
      }
      if (at < end) r.decode[s].push_back({-1, "listing stops at " + hex4(at)});
      for (const Item& item : mergePrefixes(listed[s])) {
        size_t off = item.addr - regions[s].base;
        windows.push_back(windowAt(memory, off));
        windowItems.push_back({s, item});
      }
    }
    auto firsts = objdumpChunks(windows);
    for (size_t w = 0; w < windows.size(); ++w) {
      auto& [s, item] = windowItems[w];
      if (firsts[w].empty()) throw std::runtime_error("objdump decoded nothing");
      std::string p = checkItem(item, windows[w], firsts[w][0]);
      if (!p.empty()) r.decode[s].push_back({opcodeOf(windows[w]), p});
    }

    // Each listed line assembled again at its address; then what that lists,
    // once more, which must give the same bytes: those are debug's own picks.
    std::vector<std::pair<size_t, const Item*>> order;
    std::vector<Item> firstGeneration;
    for (size_t s = 0; s < n; ++s)
      for (const Item& item : listed[s]) {
        order.push_back({s, &item});
        firstGeneration.push_back(item);
      }
    auto again = reassemble(firstGeneration);
    std::vector<Item> secondGeneration;
    for (const auto& a : again) secondGeneration.push_back(a.item);
    auto third = reassemble(secondGeneration);
    // objdump judges the new bytes: they must mean what the old ones did. A
    // NOP after each keeps objdump from splitting a prefix off a final WAIT
    // (DB and prefix-only items, which a NOP would join, need the same bytes).
    std::vector<Bytes> pairs;
    for (size_t i = 0; i < order.size(); ++i) {
      pairs.push_back(order[i].second->bytes);
      pairs.push_back(again[i].item.bytes);
    }
    for (auto& p : pairs) p.push_back(0x90);
    auto judged = objdumpChunks(pairs);
    for (size_t i = 0; i < order.size(); ++i) {
      auto [s, item] = order[i];
      int op = opcodeOf(item->bytes);
      std::string where = hex4(item->addr) + " \"" + item->text + "\": ";
      const Item& next = again[i].item;
      std::string problem = again[i].problem;
      if (!problem.empty()) {
      } else if (withoutZeroDisp(canonDebug(next.text)) !=
                 withoutZeroDisp(canonDebug(item->text))) {
        problem = "assembled again to " + hexBytes(next.bytes) + " \"" + next.text + "\"";
      } else if (isDbItem(*item) || prefixCount(item->bytes) == item->bytes.size() ||
                 item->bytes[prefixCount(item->bytes)] == 0x0F) {
        // objdump reads POP CS (0F) as the start of a longer opcode.
        if (next.bytes != item->bytes) problem = "assembled again to " + hexBytes(next.bytes);
      } else {
        const auto& before = judged[2 * i];
        const auto& after = judged[2 * i + 1];
        if (after.empty() || before.empty() || after[0].bytes != next.bytes ||
            withoutZeroDisp(canonObjdump(after[0], item->addr)) !=
                withoutZeroDisp(canonObjdump(before[0], item->addr)))
          problem = "assembled again to " + hexBytes(next.bytes) + ", which objdump reads as \"" +
                    (after.empty() ? std::string() : after[0].text) + "\"; the listed bytes " +
                    hexBytes(item->bytes) + " as \"" + (before.empty() ? "" : before[0].text) +
                    "\"";
      }
      if (problem.empty() && third[i].problem.empty() && third[i].item.bytes != next.bytes)
        problem = "assembled again to " + hexBytes(next.bytes) + " \"" + next.text +
                  "\", and that to " + hexBytes(third[i].item.bytes);
      if (problem.empty()) problem = third[i].problem;
      if (!problem.empty()) r.roundTrip[s].push_back({op, where + problem});
    }
  } catch (const std::exception& e) {
    r.fatal = e.what();
  }
  return r;
}

const RegionRun& streamRun() {
  static const RegionRun run = [] {
    std::vector<Region> regions;
    for (int s = 1; s <= kSeeds; ++s) regions.push_back(Region{streamBase(s), stream(s)});
    return checkRegions(regions);
  }();
  return run;
}

// Byte sequences random streams meet too rarely: long prefix chains, WAIT
// before 8087 escapes, prefixes before undefined opcodes, second encodings and
// aliases, and branches that wrap around the segment.
const std::vector<Region>& specialRegions() {
  static const std::vector<Region> regions = {
      {0x0100, {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3, 0x8B, 0x87, 0x34, 0x12}},
      {0x0140, {0x26, 0x26, 0x26, 0xC7, 0x87, 0x34, 0x12, 0x78, 0x56}},
      {0x0180, {0x9B, 0xD9, 0x3F, 0x26, 0x9B, 0xD9, 0x3F, 0x9B, 0x26, 0xD9, 0x3F, 0xF3, 0x9B}},
      {0x01C0, {0x26, 0x0F, 0x00, 0xF0, 0x60, 0x2E, 0xD6, 0xF3, 0x66, 0x40}},
      {0x0200, {0x8B, 0xC3, 0x81, 0xC0, 0x01, 0x00, 0x83, 0xC0, 0x01, 0x8B,
                0x06, 0x00, 0x01, 0x87, 0xC0, 0xE9, 0x00, 0x00, 0xCD, 0x03}},
      {0x0240,
       {0x82, 0xC0, 0x12, 0xD0, 0xF0, 0xF6, 0xC8, 0x12, 0x8E, 0xC8, 0x8C, 0xE0, 0xD4, 0x08, 0xD5,
        0x08}},
      {0x0280,
       {0xC4, 0xC0, 0x8D, 0xC0, 0xFF, 0xD8, 0xFF, 0xE8, 0xFE, 0x10, 0x8F, 0xC8, 0xC6, 0xC8, 0x00,
        0xC7, 0xC8, 0x00, 0x00}},
      {0x02C0, {0xF3, 0x90, 0xF3, 0xC3, 0x3E, 0xFF, 0xD0, 0xF2, 0xE8, 0x00, 0x00, 0xF2, 0xC3}},
      {0x0000, {0xEB, 0x80, 0xE2, 0xFE, 0xE8, 0xF0, 0xFF, 0x74, 0x80}},
      {0xFFE0,
       {0xEB, 0x7F, 0xE8, 0x00, 0x80, 0xE9, 0xFF, 0x7F, 0x73, 0x7F, 0xE3, 0x10, 0x90, 0x90, 0x90,
        0x90}},
  };
  return regions;
}

TEST(SpecialSequences, DecodeLikeObjdumpAndAssembleAgain) {
  static const RegionRun run = checkRegions(specialRegions());
  ASSERT_EQ(run.fatal, "");
  std::vector<std::pair<int, std::string>> problems;
  for (size_t i = 0; i < run.decode.size(); ++i) {
    problems.insert(problems.end(), run.decode[i].begin(), run.decode[i].end());
    problems.insert(problems.end(), run.roundTrip[i].begin(), run.roundTrip[i].end());
  }
  report(problems);
}

class StreamTest : public ::testing::TestWithParam<int> {};

TEST_P(StreamTest, DecodesLikeObjdump) {
  ASSERT_EQ(streamRun().fatal, "");
  report(streamRun().decode[GetParam() - 1]);
}

TEST_P(StreamTest, ListingAssemblesToTheSameInstructions) {
  ASSERT_EQ(streamRun().fatal, "");
  report(streamRun().roundTrip[GetParam() - 1]);
}

INSTANTIATE_TEST_SUITE_P(Random, StreamTest, ::testing::Range(1, kSeeds + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace difftest
