/*
 * Checks the look-up and the name lists it runs over: contains must ignore case yet match whole
 * names only, and the lists tested must not repeat a name.
 */
#include "common/mnemonics.h"

#include <gtest/gtest.h>

#include <set>

namespace mnemonics {
namespace {

TEST(Mnemonics, LookUpIgnoresCaseButNotLength) {
  struct Case {
    std::span<const std::string_view> names;
    std::string_view word;
    bool found;
  };
  // "MO" is shorter than a listed name and "MOVS" lies between MOV and MOVSB, so a match by prefix
  // in either direction would fail here.
  const Case cases[] = {
      {k8086, "MOV", true},          {k8086, "mov", true},     {k8086, "MoV", true},
      {k8086, "MO", false},          {k8086, "MOVS", false},   {k8086, "", false},
      {k8086, "jnae", true},         {k8086, "pusha", false},  {k8086, "fld", false},
      {k8087, "fld", true},          {k8087, "FNSTSW", false}, {k8087NoWait, "fnstsw", true},
      {k8087NoWait, "fstsw", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contains(c.names, c.word), c.found) << c.word;
  }
}

TEST(Mnemonics, EveryNameIsUpperCaseAndListedOnce) {
  // One set serves the three lists, so a name found in two of them fails too.
  std::set<std::string_view> seen;
  for (auto names :
       {std::span<const std::string_view>(k8086), std::span<const std::string_view>(k8087),
        std::span<const std::string_view>(k8087NoWait)}) {
    for (std::string_view name : names) {
      EXPECT_TRUE(seen.insert(name).second) << name;
      for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
    }
  }
}

}  // namespace
}  // namespace mnemonics
