// The assembler table against GNU as: every case assembled by debug and by as
// at the same address, both results decoded by objdump and compared; debug's
// listing of its own bytes compared with objdump; and the listing assembled
// again, which must give the same bytes.
#include "vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "binutils.h"
#include "canon.h"
#include "decode_check.h"
#include "session.h"

namespace difftest {
namespace {

constexpr uint16_t kFirstBase = 0x1000;
constexpr uint16_t kStride = 0x20;  // room for a few 7-byte lines per case

struct CaseRun {
  uint16_t base = 0;
  std::vector<std::string> source;
  std::string problem;  // the case could not be assembled as a whole
  bool rejected = false;
  std::vector<Item> items;   // debug's listing of the case
  std::vector<Item> listed;  // everything "u" showed from the case's address on
  Bytes bytes;
  std::vector<Insn> debugDecoded, gasDecoded;
  Bytes gasBytes;
  std::string gasError;
  std::vector<std::string> listingProblems;
  std::string roundTripProblem;
};

struct VectorRun {
  std::vector<Vector> vectors;
  std::vector<CaseRun> cases;
  std::string fatal;
};

uint16_t slotOf(size_t i) { return static_cast<uint16_t>(kFirstBase + i * kStride); }

// Lists a case's slot, up to the end of the segment.
std::string listCommand(uint16_t base) {
  return "u" + hex4(base) + " L" + hex2(std::min<uint32_t>(kStride, 0x10000 - base));
}

std::string firstWord(const std::string& s) {
  std::string w = s.substr(0, s.find(' '));
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// The bytes a listed DB or DW line stands for: hex values (bytes or
// little-endian words) and quoted strings, separated by commas.
Bytes dataBytes(const std::string& text) {
  bool words = firstWord(text) == "DW";
  Bytes out;
  std::string rest = text.substr(std::min(text.size(), size_t{2}));
  size_t i = 0;
  while (i < rest.size()) {
    char ch = rest[i];
    if (ch == ' ' || ch == ',') {
      ++i;
    } else if (ch == '\'' || ch == '"') {
      for (++i; i < rest.size(); ++i) {
        if (rest[i] == ch && (i + 1 >= rest.size() || rest[i + 1] != ch)) break;
        if (rest[i] == ch) ++i;  // a doubled quote
        out.push_back(static_cast<uint8_t>(rest[i]));
      }
      ++i;
    } else {
      size_t end = rest.find_first_of(" ,", i);
      std::string number = rest.substr(i, end == std::string::npos ? end : end - i);
      if (number.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return {};
      unsigned long v = std::stoul(number, nullptr, 16);
      out.push_back(static_cast<uint8_t>(v));
      if (words) out.push_back(static_cast<uint8_t>(v >> 8));
      i = end == std::string::npos ? rest.size() : end;
    }
  }
  return out;
}

// Reads one "a" block and the "u" block that lists the same place: which lines
// were rejected, and the items that tile the assembled bytes.
void readCase(const Block& assemble, const Block& list, uint16_t base, size_t lineCount,
              CaseRun* c) {
  if (assemble.prompts.size() != lineCount + 1) {
    c->problem = "expected " + std::to_string(lineCount + 1) + " assemble prompts, got " +
                 std::to_string(assemble.prompts.size());
    return;
  }
  for (size_t i = 0; i < lineCount; ++i) {
    if (!assemble.prompts[i].rejected) continue;
    c->rejected = true;
    if (assemble.prompts[i + 1].addr != assemble.prompts[i].addr) {
      c->problem =
          "after the rejected line the prompt moved to " + hex4(assemble.prompts[i + 1].addr);
      return;
    }
  }
  uint32_t end = assemble.prompts.back().addr;
  if (end < base) end += 0x10000;  // the last line ended the segment
  c->listed = list.items;
  uint32_t at = base;
  for (const Item& item : list.items) {
    if (item.addr < base || item.addr >= end) continue;
    if (item.addr != at) {
      c->problem = "listing item at " + hex4(item.addr) + " where one was expected at " + hex4(at);
      return;
    }
    c->items.push_back(item);
    c->bytes.insert(c->bytes.end(), item.bytes.begin(), item.bytes.end());
    at += static_cast<uint32_t>(item.bytes.size());
  }
  if (at != end) c->problem = "listing ends at " + hex4(at) + ", assembly at " + hex4(end);
}

// Pairs the "a" block of each case with the "u" block that lists it, in order.
std::vector<std::pair<const Block*, const Block*>> pairBlocks(const std::vector<Block>& blocks,
                                                              size_t count) {
  std::vector<const Block*> a, u;
  for (const auto& b : blocks) {
    char k = b.command.empty() ? 0 : static_cast<char>(std::tolower(b.command[0]));
    if (k == 'a') a.push_back(&b);
    if (k == 'u') u.push_back(&b);
  }
  std::vector<std::pair<const Block*, const Block*>> pairs;
  for (size_t i = 0; i < count && i < a.size() && i < u.size(); ++i) pairs.push_back({a[i], u[i]});
  return pairs;
}

// Assembles a case and lists it at once. Cases at fixed addresses may share
// memory, so theirs is cleared first.
void addCase(uint16_t base, const std::vector<std::string>& lines, bool fixed,
             std::vector<std::string>* commands) {
  if (fixed) {
    std::string clear = "e" + hex4(base);
    for (uint32_t a = base; a < 0x10000u && a < base + 16u; ++a) clear += " 00";
    commands->push_back(clear);
  }
  commands->push_back("a" + hex4(base));
  commands->insert(commands->end(), lines.begin(), lines.end());
  commands->push_back("");
  commands->push_back(listCommand(base));
}

VectorRun computeRun() {
  VectorRun run;
  run.vectors = loadVectors(VECTORS_FILE);
  const size_t n = run.vectors.size();
  run.cases.resize(n);

  std::vector<std::string> commands;
  for (size_t i = 0; i < n; ++i) {
    CaseRun& c = run.cases[i];
    c.base = run.vectors[i].at >= 0 ? static_cast<uint16_t>(run.vectors[i].at) : slotOf(i);
    c.source = debugSource(run.vectors[i], c.base);
    addCase(c.base, c.source, run.vectors[i].at >= 0, &commands);
  }
  auto blocks = runDebug(commands);
  auto pairs = pairBlocks(blocks, n);
  for (size_t i = 0; i < n; ++i) {
    if (i >= pairs.size()) {
      run.cases[i].problem = "debug's output ends before this case";
      continue;
    }
    readCase(*pairs[i].first, *pairs[i].second, run.cases[i].base, run.cases[i].source.size(),
             &run.cases[i]);
  }

  std::vector<std::string> gas(n);
  std::vector<Bytes> debugBytes(n);
  for (size_t i = 0; i < n; ++i) {
    if (!run.vectors[i].expectError) gas[i] = gasSource(run.vectors[i], i);
    debugBytes[i] = run.cases[i].bytes;
  }
  GasResult g = gasChunks(gas);
  auto decoded = objdumpChunks(debugBytes);

  // Listing check: each listed item against objdump's decoding from its address.
  std::vector<Bytes> windows;
  std::vector<std::pair<size_t, Item>> windowItems;
  for (size_t i = 0; i < n; ++i) {
    CaseRun& c = run.cases[i];
    c.gasError = g.errors[i];
    c.gasDecoded = g.insns[i];
    for (const auto& insn : c.gasDecoded)
      c.gasBytes.insert(c.gasBytes.end(), insn.bytes.begin(), insn.bytes.end());
    c.debugDecoded = decoded[i];
    for (const Item& item : mergePrefixes(c.items)) {
      windows.emplace_back(c.bytes.begin() + (item.addr - c.base), c.bytes.end());
      windowItems.push_back({i, item});
    }
  }
  auto firsts = objdumpChunks(windows);
  for (size_t w = 0; w < windows.size(); ++w) {
    auto& [i, item] = windowItems[w];
    CaseRun& c = run.cases[i];
    if (firstWord(c.source[0]) == "DB" || firstWord(c.source[0]) == "DW") {
      std::string m = firstWord(item.text);
      if ((m != "DB" && m != "DW") || dataBytes(item.text) != item.bytes)
        c.listingProblems.push_back(hex4(item.addr) + " " + hexBytes(item.bytes) + " listed as \"" +
                                    item.text + "\"");
      continue;
    }
    if (firsts[w].empty()) {
      c.listingProblems.push_back(hex4(item.addr) + ": objdump decoded nothing");
      continue;
    }
    std::string p = checkItem(item, windows[w], firsts[w][0]);
    if (!p.empty()) c.listingProblems.push_back(p);
  }

  // Round trip: what the listing shows, assembled again at the same place.
  commands.clear();
  std::vector<size_t> tripped;
  for (size_t i = 0; i < n; ++i) {
    CaseRun& c = run.cases[i];
    if (c.items.empty() || !c.problem.empty() || c.rejected) continue;
    tripped.push_back(i);
    std::vector<std::string> lines;
    for (const Item& item : c.items) lines.push_back(item.text);
    addCase(c.base, lines, run.vectors[i].at >= 0, &commands);
  }
  blocks = runDebug(commands);
  pairs = pairBlocks(blocks, tripped.size());
  for (size_t t = 0; t < tripped.size(); ++t) {
    CaseRun& c = run.cases[tripped[t]];
    if (t >= pairs.size()) {
      c.roundTripProblem = "debug's output ends before this case";
      continue;
    }
    CaseRun again;
    readCase(*pairs[t].first, *pairs[t].second, c.base, c.items.size(), &again);
    if (!again.problem.empty()) {
      c.roundTripProblem = again.problem;
    } else if (again.rejected) {
      for (const auto& p : pairs[t].first->prompts)
        if (p.rejected) c.roundTripProblem += "rejected \"" + p.echo + "\" ";
    } else if (again.bytes != c.bytes) {
      c.roundTripProblem =
          "reassembled to " + hexBytes(again.bytes) + ", listed from " + hexBytes(c.bytes);
    }
  }
  return run;
}

const VectorRun& vectorRun() {
  static const VectorRun run = [] {
    try {
      return computeRun();
    } catch (const std::exception& e) {
      VectorRun failed;
      failed.fatal = e.what();
      return failed;
    }
  }();
  return run;
}

const std::vector<Vector>& tableForNames() {
  static const std::vector<Vector> vectors = [] {
    try {
      return loadVectors(VECTORS_FILE);
    } catch (const std::exception&) {
      return std::vector<Vector>{};
    }
  }();
  return vectors;
}

std::string texts(const std::vector<Insn>& insns) {
  std::string s;
  for (const auto& i : insns) s += (s.empty() ? "" : " / ") + i.text;
  return s;
}

// One problem found with a case, and the case's known-gap reason if it has one.
struct Problem {
  const Vector* vector;
  const CaseRun* run;
  std::string what;
};

std::string where(const Problem& p) {
  std::string s =
      "vectors.txt:" + std::to_string(p.vector->line) + " at " + hex4(p.run->base) + ":";
  for (const auto& l : p.run->source) s += " \"" + l + "\"";
  return s + ": " + p.what;
}

// Fails with the problems found; if all of them are in known-gap cases, skips
// with their reasons instead.
void report(const std::vector<Problem>& problems) {
  std::string known, unknown;
  for (const auto& p : problems) {
    if (p.vector->gap.empty())
      unknown += where(p) + "\n";
    else
      known += where(p) + " [known gap: " + p.vector->gap + "]\n";
  }
  if (!unknown.empty()) {
    ADD_FAILURE() << unknown << (known.empty() ? "" : "and known gaps:\n" + known);
    return;
  }
  if (!known.empty()) GTEST_SKIP() << known;
}

// The cases of one group, accepted ones or rejected ones.
class VectorGroup : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_EQ(vectorRun().fatal, ""); }

  template <typename Check>
  void forEach(bool rejected, Check check) {
    const VectorRun& run = vectorRun();
    std::vector<Problem> problems;
    size_t count = 0;
    for (size_t i = 0; i < run.vectors.size(); ++i) {
      const Vector& v = run.vectors[i];
      if (v.group != GetParam() || v.expectError != rejected) continue;
      ++count;
      std::string what = check(v, run.cases[i]);
      if (!what.empty())
        problems.push_back(Problem{&v, &run.cases[i], what});
      else if (!v.gap.empty())
        std::cout << "known gap passes this test (line " << v.line << "): " << v.gap << "\n";
    }
    EXPECT_GT(count, 0u);
    report(problems);
  }
};

class AcceptedLines : public VectorGroup {};
class RejectedLines : public VectorGroup {};

std::vector<std::string> groupsWith(bool rejected) {
  std::vector<std::string> groups;
  for (const auto& g : vectorGroups(tableForNames()))
    for (const auto& v : tableForNames())
      if (v.group == g && v.expectError == rejected) {
        groups.push_back(g);
        break;
      }
  return groups;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
  return groupName(info.param);
}

TEST_P(AcceptedLines, AssemblesLikeGas) {
  forEach(false, [](const Vector& v, const CaseRun& c) -> std::string {
    if (!c.problem.empty()) return c.problem;
    if (c.rejected) return "rejected with ^ Error; as gives " + hexBytes(c.gasBytes);
    if (!c.gasError.empty()) return "as rejects the twin \"" + v.gas + "\": " + c.gasError;
    std::string what;
    if (!v.bytes.empty() && hexBytes(c.bytes) != v.bytes)
      what = "bytes " + hexBytes(c.bytes) + ", expected " + v.bytes + "; ";
    if (c.bytes != c.gasBytes && texts(c.debugDecoded) != texts(c.gasDecoded))
      what += "debug " + hexBytes(c.bytes) + " decodes as \"" + texts(c.debugDecoded) + "\"; as " +
              hexBytes(c.gasBytes) + " as \"" + texts(c.gasDecoded) + "\"";
    return what;
  });
}

TEST_P(AcceptedLines, ListsLikeObjdump) {
  forEach(false, [](const Vector&, const CaseRun& c) -> std::string {
    if (!c.problem.empty()) return c.problem;
    if (c.rejected) return "rejected, nothing to list";
    if (c.items.empty()) return "nothing listed";
    std::string what;
    // hexweld counts on one listing line per source line; a line of more
    // bytes than one listing line shows is listed in pieces of at most 7.
    const bool pieces = c.source.size() == 1 && c.bytes.size() > 7 && c.items.size() > 1 &&
                        std::all_of(c.items.begin(), c.items.end(),
                                    [](const auto& item) { return item.bytes.size() <= 7; });
    if (c.items.size() != c.source.size() && !pieces)
      what = std::to_string(c.source.size()) + " source lines listed as " +
             std::to_string(c.items.size()) + " items; ";
    for (const auto& p : c.listingProblems) what += p + "; ";
    return what;
  });
}

TEST_P(AcceptedLines, ReassemblesToSameBytes) {
  forEach(false, [](const Vector&, const CaseRun& c) -> std::string {
    if (!c.problem.empty() || c.rejected || c.items.empty())
      return "not assembled, no listing to reassemble";
    return c.roundTripProblem;
  });
}

// A rejected line gets the marker, the same address is prompted again (checked
// while reading the prompts), and the zero-filled memory there stays as it was.
TEST_P(RejectedLines, RejectsAndWritesNothing) {
  forEach(true, [](const Vector&, const CaseRun& c) -> std::string {
    if (!c.problem.empty()) return c.problem;
    if (!c.rejected) return "accepted (" + hexBytes(c.bytes) + "), expected ^ Error";
    if (c.listed.empty() || c.listed[0].addr != c.base)
      return "memory at the case's address was not listed";
    if (c.listed[0].bytes.empty() || c.listed[0].bytes != Bytes(c.listed[0].bytes.size(), 0))
      return "memory holds " + hexBytes(c.listed[0].bytes) + " after the rejected line";
    return "";
  });
}

INSTANTIATE_TEST_SUITE_P(Table, AcceptedLines, ::testing::ValuesIn(groupsWith(false)), testName);
INSTANTIATE_TEST_SUITE_P(Table, RejectedLines, ::testing::ValuesIn(groupsWith(true)), testName);

TEST(VectorTable, LoadsAndCoversEveryCase) {
  const VectorRun& run = vectorRun();
  ASSERT_EQ(run.fatal, "");
  EXPECT_GT(run.vectors.size(), 300u);
  EXPECT_EQ(run.vectors.size(), tableForNames().size());
}

}  // namespace
}  // namespace difftest
