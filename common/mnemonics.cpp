/*
 * Looks a word up by a linear scan, folding both sides to upper case.
 */
#include "common/mnemonics.h"

#include <algorithm>

#include "common/ascii.h"

namespace mnemonics {

bool contains(std::span<const std::string_view> names, std::string_view word) {
  return std::any_of(names.begin(), names.end(), [word](std::string_view name) {
    // The sizes must agree first: std::equal reads name.size() characters of word.
    return name.size() == word.size() &&
           std::equal(name.begin(), name.end(), word.begin(),
                      [](char a, char b) { return ascii::upper(a) == ascii::upper(b); });
  });
}

}  // namespace mnemonics
