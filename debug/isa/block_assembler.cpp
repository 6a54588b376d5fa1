#include "isa/block_assembler.h"

#include <deque>
#include <map>

namespace dbg {
namespace {

// A rejected line with the error marker at `column`.
AssembleResult rejected(int column) {
  AssembleResult r;
  r.errorColumn = column;
  return r;
}

using Values = std::map<std::string, uint16_t, std::less<>>;

// Passes before every label-dependent line takes its long form. After that,
// sizes depend on no value, so the passes end once the rejected lines stop
// changing. A block that has not settled after kMaxPasses (only contrived
// ones: labels defined twice whose first definition is rejected late) is
// assembled line by line instead, which always gives consistent bytes.
constexpr int kPassesBeforeLongForms = 32;
constexpr int kMaxPasses = kPassesBeforeLongForms + 16;

// Names during one pass over a block: the session's labels, those defined
// earlier in this pass, and those the previous pass found further on; in the
// first pass a label not met yet stands in at the line's own address.
class PassNames : public NameResolver {
 public:
  PassNames(const LabelTable& session, const Values& current, const Values* previous)
      : session_(session), current_(current), previous_(previous) {}

  void startLine(uint16_t address, bool longForm, std::vector<std::string>* uses) {
    address_ = address;
    longForm_ = longForm;
    usedStandIn_ = false;
    uses_ = uses;
    uses_->clear();
  }
  bool usedStandIn() const { return usedStandIn_; }

  NameValue resolve(std::string_view name) override {
    if (const uint16_t* v = session_.find(name)) return {true, *v, longForm_, false};
    uses_->emplace_back(name);
    if (auto it = current_.find(name); it != current_.end()) {
      return {true, it->second, longForm_, false};
    }
    if (previous_) {
      auto it = previous_->find(name);
      if (it == previous_->end()) return {};
      return {true, it->second, longForm_, false};
    }
    usedStandIn_ = true;
    return {true, address_, longForm_, true};
  }

 private:
  const LabelTable& session_;
  const Values& current_;
  const Values* previous_;
  uint16_t address_ = 0;
  bool longForm_ = false;
  bool usedStandIn_ = false;
  std::vector<std::string>* uses_ = nullptr;
};

// What the passes remember of a line.
struct LineState {
  int length = 0;
  bool longForm = false;          // its labels take their long forms from now on
  bool rejected = false;          // rejected for good: it stays so in later passes
  std::vector<std::string> uses;  // the block's labels it used in the last pass
};

// The labels of `defined` that the next pass will not define: those of lines
// that use a label no line defines any more (a rejected line defines
// nothing), and so on down every chain of such lines, all taken out at once
// rather than one link per pass.
void dropUndefinedChains(const std::vector<BlockLine>& lines, const std::vector<LineState>& state,
                         Values& defined) {
  std::map<std::string, std::vector<size_t>, std::less<>> usedBy;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].result.ok) continue;
    for (const std::string& name : state[i].uses) usedBy[name].push_back(i);
  }
  std::deque<std::string> missing;
  for (const auto& entry : usedBy) {
    if (!defined.count(entry.first)) missing.push_back(entry.first);
  }
  std::vector<bool> dropped(lines.size());
  while (!missing.empty()) {
    auto users = usedBy.find(missing.front());
    missing.pop_front();
    if (users == usedBy.end()) continue;
    for (size_t i : users->second) {
      if (dropped[i]) continue;
      dropped[i] = true;
      const std::string& label = lines[i].result.label;
      if (!label.empty() && defined.erase(label)) missing.push_back(label);
    }
  }
}

}  // namespace

uint16_t assembleLineByLine(std::vector<BlockLine>& lines, uint16_t start, LabelTable& labels,
                            std::optional<uint16_t> segment, TextCoding coding, Level level) {
  LineAssembler assembler(labels, segment, coding, level);
  std::map<uint16_t, size_t> lineAt;  // the line whose item starts at an address
  std::vector<BlockLine> late;
  auto fillIn = [&] {
    for (BlockLine& l : late) {
      auto it = lineAt.find(l.address);
      if (it == lineAt.end()) continue;
      AssembleResult& r = lines[it->second].result;
      r = l.result.ok ? std::move(l.result) : rejected(l.result.errorColumn);
    }
    late.clear();
  };
  uint16_t address = start;
  for (size_t i = 0; i < lines.size(); ++i) {
    BlockLine& line = lines[i];
    line.address = address;
    line.result = assembler.assemble(line.text, address, late);
    if (line.result.ok && line.result.length() > 0) {
      lineAt[address] = i;
      address = static_cast<uint16_t>(address + line.result.length());
    }
    fillIn();
  }
  assembler.finish(late);
  fillIn();
  return address;
}

uint16_t assembleBlock(std::vector<BlockLine>& lines, uint16_t start, LabelTable& labels,
                       std::optional<uint16_t> segment, TextCoding coding, Level startLevel) {
  std::vector<LineState> state(lines.size());
  Values previous;
  uint16_t end = start;
  for (int pass = 1;; ++pass) {
    const bool allLong = pass > kPassesBeforeLongForms;
    Values current;
    PassNames names(labels, current, pass == 1 ? nullptr : &previous);
    bool changed = false;
    bool standIns = false;
    uint16_t address = start;
    Level level = startLevel;
    for (size_t i = 0; i < lines.size(); ++i) {
      BlockLine& line = lines[i];
      LineState& st = state[i];
      if (const std::optional<Level> named = levelOfLine(line.text)) level = *named;
      line.address = address;
      if (st.rejected) continue;  // keeps the result of the pass that rejected it
      if (allLong) st.longForm = true;
      names.startLine(address, st.longForm, &st.uses);
      AssembleResult r = assembleLine(line.text, address, segment, &names, coding, level);
      // Sizes only grow from pass to pass: a line that would come out
      // shorter than before takes its long forms instead.
      if (r.ok && pass > 1 && !st.longForm && r.length() < st.length) {
        st.longForm = true;
        names.startLine(address, true, &st.uses);
        r = assembleLine(line.text, address, segment, &names, coding, level);
      }
      standIns |= names.usedStandIn();
      if (r.ok && !r.label.empty() && (labels.find(r.label) || current.count(r.label))) {
        // Defined twice: an error under the name, decided anew each pass, as
        // the first definition may be rejected later.
        r = rejected(r.labelColumn);
      } else if (!r.ok && !(pass == 1 && names.usedStandIn())) {
        // Out of reach, too wide, undefined: for good, so that the passes
        // end. A line that failed on a stand-in value is tried again.
        st.rejected = true;
      }
      if (r.ok && !r.label.empty()) current.emplace(r.label, address);
      const int length = r.ok ? r.length() : 0;
      changed |= length != st.length;
      st.length = length;
      line.result = std::move(r);
      address = static_cast<uint16_t>(address + length);
    }
    end = address;
    dropUndefinedChains(lines, state, current);
    changed |= current != previous;
    previous = std::move(current);
    const bool settled = pass == 1 ? !standIns : !changed;
    if (settled) break;
    if (pass == kMaxPasses) {
      return assembleLineByLine(lines, start, labels, segment, coding, startLevel);
    }
  }
  for (const auto& [name, value] : previous) labels.define(name, value);
  return end;
}

namespace {

// Names for a line typed at a terminal: a label not defined yet stands in
// with the long form and is noted.
class TypedNames : public NameResolver {
 public:
  explicit TypedNames(const LabelTable& labels) : labels_(labels) {}
  NameValue resolve(std::string_view name) override {
    if (const uint16_t* v = labels_.find(name)) return {true, *v, false, false};
    waitingFor.emplace(name);
    return {true, 0, true, true};
  }
  std::set<std::string, std::less<>> waitingFor;

 private:
  const LabelTable& labels_;
};

// Names for a line filled in later: the labels it waited for keep their long
// forms; with `strict`, those still undefined are errors.
class LateNames : public NameResolver {
 public:
  LateNames(const LabelTable& labels, const std::set<std::string, std::less<>>& waited)
      : labels_(labels), waited_(waited) {}
  NameValue resolve(std::string_view name) override {
    const uint16_t* v = labels_.find(name);
    if (!v) {
      if (firstUndefined.empty()) firstUndefined = name;
      return {};
    }
    return {true, *v, waited_.count(name) != 0, false};
  }
  std::string firstUndefined;

 private:
  const LabelTable& labels_;
  const std::set<std::string, std::less<>>& waited_;
};

}  // namespace

AssembleResult LineAssembler::assemble(const std::string& text, uint16_t address,
                                       std::vector<BlockLine>& late) {
  if (const std::optional<Level> named = levelOfLine(text)) level_ = *named;
  TypedNames names(labels_);
  AssembleResult r = assembleLine(text, address, segment_, &names, coding_, level_);
  if (!r.ok) return r;
  if (!r.label.empty()) {
    if (!labels_.define(r.label, address)) return rejected(r.labelColumn);
  }
  if (!names.waitingFor.empty()) {
    waiting_.push_back({text, address, r.length(), level_, std::move(names.waitingFor)});
  }
  if (!r.label.empty()) settle(r.label, late);
  return r;
}

void LineAssembler::settle(const std::string& defined, std::vector<BlockLine>& late) {
  for (size_t i = 0; i < waiting_.size();) {
    Waiting& w = waiting_[i];
    bool ready = true;
    for (const std::string& name : w.names) ready &= labels_.find(name) != nullptr;
    if (!ready) {
      ++i;
      continue;
    }
    LateNames names(labels_, w.names);
    AssembleResult r = assembleLine(w.text, w.address, segment_, &names, coding_, w.level);
    if (r.ok && r.length() != w.length) r = rejected(0);
    if (!r.ok) {
      r.labelFault = LabelFault::kDoesNotFit;
      r.faultLabel = defined;
    }
    late.push_back({w.text, w.address, std::move(r)});
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void LineAssembler::finish(std::vector<BlockLine>& late) {
  for (const Waiting& w : waiting_) {
    LateNames names(labels_, w.names);
    AssembleResult r = assembleLine(w.text, w.address, segment_, &names, coding_, w.level);
    if (!r.ok) {
      r.labelFault = LabelFault::kUndefined;
      r.faultLabel = std::move(names.firstUndefined);
    }
    late.push_back({w.text, w.address, std::move(r)});
  }
  waiting_.clear();
}

}  // namespace dbg
