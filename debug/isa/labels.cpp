/*
 * Tells which words may serve as label names and classifies the rest. One scan measures the run of
 * name characters at a position; the word tests compare whole upper-case words and fold no case
 * themselves. The refusal check chains those tests, and the first match supplies the reason.
 */
#include "isa/labels.h"

#include "common/ascii.h"
#include "isa/opcodes.h"

namespace dbg {
namespace {

// Register names are all two letters long.
bool isRegister(const char* const* names, int count, std::string_view word) {
  if (word.size() != 2) return false;
  for (int i = 0; i < count; ++i) {
    if (word[0] == names[i][0] && word[1] == names[i][1]) return true;
  }
  return false;
}

}  // namespace

bool isNameStart(char c) { return ascii::isLetter(c) || c == '_' || c == '@' || c == '.'; }

bool isNameChar(char c) { return isNameStart(c) || ascii::isDigit(c) || c == '$'; }

int nameLength(std::string_view text, int at) {
  const int size = static_cast<int>(text.size());
  // The bound comes before the read, so `at` may equal the size; it must not be negative.
  if (at >= size || !isNameStart(text[at])) return 0;
  int end = at + 1;
  while (end < size && isNameChar(text[end])) ++end;
  return end - at;
}

bool isNumberWord(std::string_view upper) {
  // A lone H stays and fails as a non-digit, while BH becomes B and passes.
  if (upper.size() >= 2 && upper.back() == 'H') upper.remove_suffix(1);
  if (upper.empty()) return false;
  for (char c : upper) {
    if (!ascii::isHexDigit(c)) return false;
  }
  return true;
}

uint8_t sizeOfWord(std::string_view upper) {
  // WORDPTR becomes WORD and gives 2; PTR alone stays whole and gives 0.
  if (upper.size() > 3 && upper.ends_with("PTR")) upper.remove_suffix(3);
  using namespace std::string_view_literals;
  struct Size {
    std::string_view word;
    uint8_t bytes;
  };
  static constexpr Size kSizes[] = {{"BY"sv, 1},  {"BYTE"sv, 1},  {"WO"sv, 2}, {"WORD"sv, 2},
                                    {"DW"sv, 4},  {"DWORD"sv, 4}, {"QW"sv, 8}, {"QWORD"sv, 8},
                                    {"TB"sv, 10}, {"TBYTE"sv, 10}};
  // The lower bound also keeps upper[0] from being read in an empty word.
  if (upper.size() < 2 || upper.size() > 5) return 0;
  // Most words asked about are no size: they fail at their first letter.
  if (const char c = upper[0]; c != 'B' && c != 'W' && c != 'D' && c != 'Q' && c != 'T') return 0;
  for (const Size& s : kSizes) {
    if (upper == s.word) return s.bytes;
  }
  return 0;
}

bool isSizeWord(std::string_view upper) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kWords[] = {"PTR"sv, "SHORT"sv, "NEAR"sv, "FAR"sv, "LONG"sv};
  if (sizeOfWord(upper) != 0) return true;
  for (std::string_view word : kWords) {
    if (upper == word) return true;
  }
  return false;
}

const char* refusedNameReason(std::string_view upper) {
  // With this test first, AH and ADD are refused as numbers, not as a register and a mnemonic.
  if (isNumberWord(upper)) return "a number";
  if (isRegister(kReg8Names, 8, upper) || isRegister(kReg16Names, 8, upper) ||
      isRegister(kSregNames, 4, upper) || upper == "ST") {
    return "a register";
  }
  // DW is a size word too, but this earlier test reports it as a mnemonic.
  if (upper == "DB" || upper == "DW" || !rowsForMnemonic(upper).empty()) return "a mnemonic";
  if (isSizeWord(upper)) return "a size or distance word";
  return nullptr;
}

}  // namespace dbg
