// Labels: names that stand for offsets in the assembly. The rules for names,
// the session's table of defined labels, and the interface through which the
// parser asks for a name's value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dbg {

// A name begins with a letter, "_", "@" or "." and goes on with letters,
// digits, "_", "@", "." and "$". Letters are taken in upper case.
bool isNameStart(char c);
bool isNameChar(char c);
// The length of the name starting at `at` in `text` (0 if none starts there).
int nameLength(std::string_view text, int at);

// True for a word (in upper case) that DEBUG reads as a number: hex digits,
// optionally followed by an H (FFH, 0FFFFH).
bool isNumberWord(std::string_view upper);
// The memory size a size word gives: BY or BYTE 1, WO or WORD 2, DW or DWORD
// 4, QW or QWORD 8, TB or TBYTE 10, also with PTR written on (WORDPTR, as
// DEBUG takes it); 0 for any other word. Whole words only: BYTES is none.
uint8_t sizeOfWord(std::string_view upper);
// True for a size word, a distance word (PTR, SHORT, NEAR, FAR) or LONG.
bool isSizeWord(std::string_view upper);
// Why a label name (in upper case) is refused, or nullptr for a good name: a
// number, a register, a mnemonic or prefix, DB/DW, or a size or distance word.
const char* refusedNameReason(std::string_view upper);

// What the parser learns about a name used as a value.
struct NameValue {
  bool known = false;  // false: the name is undefined, the line is an error
  uint16_t value = 0;
  // The label is not defined yet where the line stands: take the long form
  // (near jump, 16-bit immediate or displacement), so that the bytes can be
  // filled in later without moving anything.
  bool forward = false;
  // The value is a stand-in: checks of reach and width wait for the real one.
  bool placeholder = false;
};

// Asked by the parser for each name a line uses as a value (in upper case).
class NameResolver {
 public:
  virtual NameValue resolve(std::string_view upper) = 0;

 protected:
  ~NameResolver() = default;
};

// The labels defined in a session: they live as long as the session. Looked
// up by a name's text, with no string made for it.
class LabelTable {
 public:
  // The value of `upper`, if defined.
  const uint16_t* find(std::string_view upper) const {
    auto it = labels_.find(upper);
    return it == labels_.end() ? nullptr : &it->second;
  }
  // False if the name is defined already (the old value stays).
  bool define(std::string_view upper, uint16_t value) {
    return labels_.emplace(std::string(upper), value).second;
  }
  bool empty() const { return labels_.empty(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, uint16_t, Hash, std::equal_to<>> labels_;
};

}  // namespace dbg
