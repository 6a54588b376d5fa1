#include "isa/block_assembler.h"

#include <deque>
#include <functional>
#include <map>
#include <string_view>

namespace dbg {
namespace {

// A rejected line with the error marker at `column`.
AssembleResult rejected(int column) {
  AssembleResult r;
  r.errorColumn = column;
  return r;
}

// The block's own names: each label it defines or uses has a number, so
// that a pass keeps their values in a vector. The numbers are found in an
// open-addressed table of the names' hashes, which takes no allocation per
// name and no list to walk.
class BlockNames {
 public:
  int idOf(std::string_view name) {
    const uint32_t hash = hashOf(name);
    size_t slot = hash & mask();
    for (; slots_[slot].id >= 0; slot = (slot + 1) & mask()) {
      const Slot& s = slots_[slot];
      if (s.hash == hash && names_[static_cast<size_t>(s.id)] == name) return s.id;
    }
    const int id = static_cast<int>(names_.size());
    names_.emplace_back(name);
    slots_[slot] = {hash, id};
    if (names_.size() * 2 > slots_.size()) grow();
    return id;
  }
  const std::string& name(int id) const { return names_[static_cast<size_t>(id)]; }
  size_t size() const { return names_.size(); }

 private:
  struct Slot {
    uint32_t hash = 0;
    int id = -1;  // -1: free
  };
  // FNV-1a: names are short, so a byte at a time is quick enough.
  static uint32_t hashOf(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
  }
  size_t mask() const { return slots_.size() - 1; }
  // Twice the slots, kept at most half full so that a look-up ends soon.
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.id < 0) continue;
      size_t slot = s.hash & mask();
      while (slots_[slot].id >= 0) slot = (slot + 1) & mask();
      slots_[slot] = s;
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two
  std::vector<std::string> names_;
};

// A name of the block a line used, and the value it was given.
struct Use {
  int id;
  uint16_t value;
};

// The values of the block's names in one pass, by number; kUndefined for a
// name no line has defined (yet).
using Values = std::vector<int32_t>;
constexpr int32_t kUndefined = -1;

int32_t valueOf(const Values& values, int id) {
  return static_cast<size_t>(id) < values.size() ? values[static_cast<size_t>(id)] : kUndefined;
}

void setValue(Values& values, int id, int32_t value) {
  if (static_cast<size_t>(id) >= values.size())
    values.resize(static_cast<size_t>(id) + 1, kUndefined);
  values[static_cast<size_t>(id)] = value;
}

// Passes of one settling of the sizes before every label-dependent line
// takes its long form (sizes only grow, so a settling ends long before in
// any block met so far; this bounds it whatever the block). After that,
// sizes depend on no value, so the passes end once the rejected lines stop
// changing. The sizes are settled again after lines were rejected late, at
// most kMaxRestarts times. A block that has not settled after kMaxPasses
// (only contrived ones: labels defined twice whose first definition is
// rejected late) is assembled line by line instead, which always gives
// consistent bytes.
constexpr int kPassesBeforeLongForms = 64;
constexpr int kMaxRestarts = 8;
constexpr int kMaxPasses = (kMaxRestarts + 1) * kPassesBeforeLongForms + 16;

// Names during one pass over a block: the session's labels, those defined
// earlier in this pass, and those the previous pass found further on, moved
// as far as the line itself has moved (so a distance forward is never taken
// for more than it is); in the first pass of a settling a label not met yet
// stands in at the line's own address.
class PassNames : public NameResolver {
 public:
  PassNames(const LabelTable& session, BlockNames& block, const Values& current,
            const Values* previous)
      : session_(session), block_(block), current_(current), previous_(previous) {}

  // `shift`: how far the line has moved since the previous pass, by which
  // the labels further on have moved at least.
  void startLine(uint16_t address, bool longForm, std::vector<Use>* uses, uint16_t shift = 0) {
    address_ = address;
    shift_ = shift;
    longForm_ = longForm;
    usedStandIn_ = false;
    uses_ = uses;
    uses_->clear();
  }
  bool usedStandIn() const { return usedStandIn_; }

  NameValue resolve(std::string_view name) override {
    if (const uint16_t* v = session_.find(name)) return {true, *v, longForm_, false};
    const int id = block_.idOf(name);
    NameValue given;
    if (const int32_t v = valueOf(current_, id); v != kUndefined) {
      given = {true, static_cast<uint16_t>(v), longForm_, false};
    } else if (previous_) {
      const int32_t v = valueOf(*previous_, id);
      if (v != kUndefined) given = {true, static_cast<uint16_t>(v + shift_), longForm_, false};
    } else {
      usedStandIn_ = true;
      given = {true, address_, longForm_, true};
    }
    // Room for two names at once: a line rarely uses more.
    if (uses_->capacity() == 0) uses_->reserve(2);
    uses_->push_back({id, given.value});
    return given;
  }

 private:
  const LabelTable& session_;
  BlockNames& block_;
  const Values& current_;
  const Values* previous_;
  uint16_t address_ = 0;
  uint16_t shift_ = 0;
  bool longForm_ = false;
  bool usedStandIn_ = false;
  std::vector<Use>* uses_ = nullptr;
};

// How a line's item can change from pass to pass, as the first pass shows.
enum class Change : uint8_t {
  kNone,   // its bytes depend on no label of the block and not on its place
  kBytes,  // its bytes depend on labels, its length does not
  kSize,   // its length may change: a jump to a label, a field that may be
           // short or long, a label defined twice
};

// What the passes remember of a line.
struct LineState {
  int length = 0;
  uint16_t address = 0;           // where it stood in the last pass
  bool longForm = false;          // its labels take their long forms from now on
  bool rejected = false;          // rejected for good: it stays so in later passes
  bool ok = false;                // its item is taken (its result is no error)
  Change change = Change::kNone;  // what later passes must assemble it for
  int label = -1;                 // the number of the label it defines, if any
  // What it was last assembled from, besides its text: its place, its forms,
  // whether a label stood in, and (in `uses`) the values of its names.
  uint16_t assembledAt = 0;
  bool assembledLong = false;
  bool assembledWithStandIn = true;
  bool definedTwice = false;   // a label an earlier line defines too
  Level level = Level::k8086;  // the processor level it is assembled at
  std::vector<Use> uses;       // the block's names it used in the last pass
};

// Whether an item's bytes depend on where it stands: a jump, call or loop to
// a relative target (its displacement counts from the item's end).
bool isRelative(const AssembleResult& r) {
  if (r.kind != ItemKind::kInstruction) return false;
  for (uint8_t b : r.bytes) {
    if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0 || b == 0xF2 || b == 0xF3)
      continue;  // a prefix
    return (b >= 0x70 && b <= 0x7F) || (b >= 0xE0 && b <= 0xE3) || b == 0xE8 || b == 0xE9 ||
           b == 0xEB;
  }
  return false;
}

// The labels of `defined` that the next pass will not define: those of lines
// that use a label no line defines any more (a rejected line defines
// nothing), and so on down every chain of such lines, all taken out at once
// rather than one link per pass.
void dropUndefinedChains(const std::vector<LineState>& state, Values& defined) {
  std::vector<std::vector<size_t>> usedBy;
  for (size_t i = 0; i < state.size(); ++i) {
    if (!state[i].ok) continue;
    for (const Use& use : state[i].uses) {
      const size_t id = static_cast<size_t>(use.id);
      if (id >= usedBy.size()) usedBy.resize(id + 1);
      usedBy[id].push_back(i);
    }
  }
  std::deque<int> missing;
  for (size_t id = 0; id < usedBy.size(); ++id) {
    if (!usedBy[id].empty() && valueOf(defined, static_cast<int>(id)) == kUndefined)
      missing.push_back(static_cast<int>(id));
  }
  std::vector<bool> dropped(state.size());
  while (!missing.empty()) {
    const size_t id = static_cast<size_t>(missing.front());
    missing.pop_front();
    if (id >= usedBy.size()) continue;
    for (size_t i : usedBy[id]) {
      if (dropped[i]) continue;
      dropped[i] = true;
      const int label = state[i].label;
      if (label >= 0 && valueOf(defined, label) != kUndefined) {
        setValue(defined, label, kUndefined);
        missing.push_back(label);
      }
    }
  }
}

// True when a line that is taken uses a name no line defines in `defined`.
bool anyUndefinedUse(const std::vector<LineState>& state, const Values& defined) {
  for (const LineState& st : state) {
    if (!st.ok) continue;
    for (const Use& use : st.uses)
      if (valueOf(defined, use.id) == kUndefined) return true;
  }
  return false;
}

// True when a line would be assembled from what it was last time: the same
// place and forms, no stand-in, and each of its names the value it had, as
// this pass gives it (defined earlier in the pass, else the last pass's value
// moved by `shift`). Its result is then the one it has.
bool sameAsLastTime(const LineState& st, uint16_t address, const Values& current,
                    const Values* previous, uint16_t shift) {
  if (st.assembledWithStandIn || st.definedTwice || st.assembledAt != address ||
      st.assembledLong != st.longForm || !previous)
    return false;
  for (const Use& use : st.uses) {
    int32_t now = valueOf(current, use.id);
    if (now == kUndefined) {
      now = valueOf(*previous, use.id);
      if (now == kUndefined) return false;
      now = static_cast<uint16_t>(now + shift);
    }
    if (static_cast<uint16_t>(now) != use.value) return false;
  }
  return true;
}

}  // namespace

uint16_t assembleLineByLine(std::vector<BlockLine>& lines, uint16_t start, LabelTable& labels,
                            std::optional<uint16_t> segment, TextCoding coding, Level level) {
  LineAssembler assembler(labels, segment, coding, level);
  std::map<uint16_t, size_t> lineAt;  // the line whose item starts at an address
  std::vector<LateLine> late;
  auto fillIn = [&] {
    for (LateLine& reported : late) {
      BlockLine& l = reported.line;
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
  // Every jump to a label of the block starts short; a pass lengthens those
  // that do not reach and no line ever gets shorter, so the passes end, and
  // as a distance only grows while lines grow, no jump that ends long could
  // have been short. Only lines whose length may change are assembled in the
  // passes that settle the sizes (the others keep their lengths and move);
  // once nothing changes, one complete pass assembles every line whose bytes
  // depend on labels, with the values found. A line rejected after the first
  // pass (out of reach, or needing a label a rejected line defined) takes its
  // room away, so that distances may shrink: once settled, the sizes are
  // settled again from short forms, with labels further on standing in
  // again and the rejected lines left out.
  std::vector<LineState> state(lines.size());
  BlockNames blockNames;
  Values previous;
  uint16_t end = start;
  int settlingFrom = 1;  // the pass the current settling started with
  int restarts = 0;
  bool rejectedLate = false;  // a line was rejected after the settling began
  bool complete = true;       // this pass assembles every line that depends on labels
  for (int pass = 1;; ++pass) {
    const bool allLong = pass - settlingFrom >= kPassesBeforeLongForms;
    Values current(blockNames.size(), kUndefined);
    // The first pass of a settling has no values for labels further on: they
    // stand in at the line's own address.
    const bool fresh = pass == settlingFrom;
    PassNames names(labels, blockNames, current, fresh ? nullptr : &previous);
    bool changed = false;
    bool standIns = false;
    uint16_t address = start;
    Level level = startLevel;
    for (size_t i = 0; i < lines.size(); ++i) {
      BlockLine& line = lines[i];
      LineState& st = state[i];
      // The level a line is assembled at follows the lines before it only.
      if (pass == 1) {
        if (const std::optional<Level> named = levelOfLine(line.text)) level = *named;
        st.level = level;
      }
      const uint16_t shift = fresh ? 0 : static_cast<uint16_t>(address - st.address);
      st.address = address;
      if (st.rejected) continue;  // keeps the result of the pass that rejected it
      if (pass > 1 && (st.change == Change::kNone || (st.change == Change::kBytes && !complete))) {
        // Its length is what it was; its label moves with it.
        if (st.ok && st.label >= 0) setValue(current, st.label, address);
        address = static_cast<uint16_t>(address + st.length);
        continue;
      }
      if (allLong) st.longForm = true;
      if (!fresh && sameAsLastTime(st, address, current, &previous, shift)) {
        if (st.ok && st.label >= 0) setValue(current, st.label, address);
        address = static_cast<uint16_t>(address + st.length);
        continue;
      }
      names.startLine(address, st.longForm, &st.uses, shift);
      // The first pass also finds the length with its labels in long forms.
      int longLength = -1;
      AssembleResult r = pass == 1
                             ? assembleLineWithLongLength(line.text, address, segment, &names,
                                                          coding, st.level, longLength)
                             : assembleLine(line.text, address, segment, &names, coding, st.level);
      // Sizes only grow from pass to pass: a line that would come out
      // shorter than before takes its long forms instead.
      if (r.ok && !fresh && !st.longForm && r.length() < st.length) {
        st.longForm = true;
        names.startLine(address, true, &st.uses, shift);
        r = assembleLine(line.text, address, segment, &names, coding, st.level);
      }
      const bool standIn = names.usedStandIn();
      standIns |= standIn;
      st.assembledAt = address;
      st.assembledLong = st.longForm;
      st.assembledWithStandIn = standIn;
      bool twice = false;
      if (!r.label.empty() && st.label < 0) st.label = blockNames.idOf(r.label);
      if (r.ok && !r.label.empty() &&
          (labels.find(r.label) || valueOf(current, st.label) != kUndefined)) {
        // Defined twice: an error under the name, decided anew each pass, as
        // the first definition may be rejected later.
        r = rejected(r.labelColumn);
        twice = true;
        st.definedTwice = true;
      } else if (!r.ok && !(fresh && standIn)) {
        // Out of reach, too wide, undefined: for good, so that the passes
        // end. A line that failed on a stand-in value is tried again.
        st.rejected = true;
        rejectedLate |= !fresh && st.length > 0;
      }
      if (pass == 1 && !st.rejected) {
        // A jump to a number moves its target with it; one to a label (a
        // conditional jump or a call keeps its length) is probed as below.
        if (twice || !r.ok || (isRelative(r) && st.uses.empty())) {
          st.change = Change::kSize;
        } else if (!st.uses.empty()) {
          // Its long form as long as this one: no value changes its length.
          st.change = longLength == r.length() ? Change::kBytes : Change::kSize;
        }
      }
      if (r.ok && !r.label.empty()) setValue(current, st.label, address);
      const int length = r.ok ? r.length() : 0;
      changed |= length != st.length;
      st.length = length;
      st.ok = r.ok;
      line.result = std::move(r);
      address = static_cast<uint16_t>(address + length);
    }
    end = address;
    if (anyUndefinedUse(state, current)) dropUndefinedChains(state, current);
    current.resize(blockNames.size(), kUndefined);
    previous.resize(blockNames.size(), kUndefined);
    changed |= current != previous;
    previous = std::move(current);
    const bool settled = complete && (fresh ? !standIns : !changed);
    if (settled && rejectedLate && restarts < kMaxRestarts) {
      // Settled with room taken away: settled again from short forms, the
      // rejected lines staying rejected.
      ++restarts;
      rejectedLate = false;
      settlingFrom = pass + 1;
      for (LineState& st : state) {
        st.longForm = false;
        if (st.change == Change::kSize) st.length = 0;
      }
      complete = false;
      continue;
    }
    if (settled) break;
    // Once the sizes have settled, a complete pass; after it, if anything
    // changed, the sizes are settled again.
    complete = pass > 1 && !changed && !complete;
    if (pass == kMaxPasses) {
      return assembleLineByLine(lines, start, labels, segment, coding, startLevel);
    }
  }
  // Where each line stands, once: the passes keep it beside their state.
  for (size_t i = 0; i < lines.size(); ++i) lines[i].address = state[i].address;
  for (size_t id = 0; id < previous.size(); ++id) {
    if (previous[id] != kUndefined)
      labels.define(blockNames.name(static_cast<int>(id)), static_cast<uint16_t>(previous[id]));
  }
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
                                       std::vector<LateLine>& late) {
  if (const std::optional<Level> named = levelOfLine(text)) level_ = *named;
  TypedNames names(labels_);
  AssembleResult r = assembleLine(text, address, segment_, &names, coding_, level_);
  if (!r.ok) return r;
  if (!r.label.empty()) {
    if (!labels_.define(r.label, address)) return rejected(r.labelColumn);
  }
  if (!names.waitingFor.empty()) {
    const size_t index = waiting_.size();
    for (const std::string& name : names.waitingFor) waitingFor_[name].push_back(index);
    const size_t missing = names.waitingFor.size();
    waiting_.push_back({text, address, r.length(), level_, std::move(names.waitingFor), missing});
  }
  if (!r.label.empty()) settle(r.label, late);
  return r;
}

void LineAssembler::settle(const std::string& defined, std::vector<LateLine>& late) {
  auto users = waitingFor_.find(defined);
  if (users == waitingFor_.end()) return;
  const std::vector<size_t> lines = std::move(users->second);
  waitingFor_.erase(users);
  for (size_t i : lines) {
    ++revisits_;
    Waiting& w = waiting_[i];
    if (--w.missing > 0) continue;
    LateNames names(labels_, w.names);
    AssembleResult r = assembleLine(w.text, w.address, segment_, &names, coding_, w.level);
    if (r.ok && r.length() != w.length) r = rejected(0);
    const bool fits = r.ok;
    late.push_back({{std::move(w.text), w.address, std::move(r)}, fits ? "" : defined, false});
    w.settled = true;
  }
}

void LineAssembler::finish(std::vector<LateLine>& late) {
  for (const Waiting& w : waiting_) {
    if (w.settled) continue;
    LateNames names(labels_, w.names);
    AssembleResult r = assembleLine(w.text, w.address, segment_, &names, coding_, w.level);
    late.push_back({{w.text, w.address, std::move(r)}, std::move(names.firstUndefined), true});
  }
  waiting_.clear();
  waitingFor_.clear();
}

}  // namespace dbg
