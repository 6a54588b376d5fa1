/*
 * Compares, lowers and picks names by ASCII letter case alone, working on a listing already made
 * rather than on the disk.
 */
#include "common/dos_names.h"

#include "common/ascii.h"

namespace dosname {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii::lower(a[i]) != ascii::lower(b[i])) return false;
  return true;
}

std::string lowerCase(std::string_view name) {
  std::string r(name);
  for (char& c : r) c = ascii::lower(c);
  return r;
}

Lookup chooseEntry(const std::vector<std::string>& entries, std::string_view name) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == name) return {Found::kExact, entry};
    // With README and Readme listed, readme gives README, since E sorts before e; an exact match
    // further on still wins.
    if (equalIgnoringCase(entry, name) && (!best || entry < *best)) best = &entry;
  }
  if (!best) return {Found::kNone, {}};
  return {Found::kOtherCase, *best};
}

}  // namespace dosname
