#include "runtime/errors.h"

#include <gtest/gtest.h>

#include "runtime/last_resort.h"

namespace hexweld {
namespace {

TEST(ErrorText, EveryCodeOfTheTableHasItsText) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {5, "Illegal function call"},    {7, "Out of memory"},     {14, "Out of string space"},
      {52, "Bad file name or number"}, {53, "File not found"},   {54, "Bad file mode"},
      {55, "File already open"},       {57, "Device I/O error"}, {61, "Disk full"},
      {62, "Input past end of file"},  {64, "Bad file name"},    {67, "Too many files"},
      {70, "Permission denied"},       {71, "Disk not ready"},   {72, "Disk-media error"},
      {75, "Path/File access error"},  {76, "Path not found"},   {0, "Unprintable error"},
      {63, "Unprintable error"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorText(c.code), c.text) << c.code;
}

RuntimeError raisedHere(int code) {
  try {
    raiseError(code);
  } catch (const RuntimeError& e) {
    return e;
  }
  return {};
}

TEST(ErrorLocation, IsStableForOnePlaceAndDiffersBetweenPlaces) {
  RuntimeError a = raisedHere(53);
  RuntimeError b = raisedHere(62);
  EXPECT_EQ(a.segment, b.segment);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(b.code, 62);
  SourcePlace here = SourcePlace::here();
  ErrorLocation at = locationOf(here);
  EXPECT_EQ(at.segment, a.segment);  // same file
  EXPECT_EQ(at.offset, here.line);
  EXPECT_NE(at.offset, a.offset);
}

TEST(LastResort, TheLineNamesTextModuleFieldAndAddress) {
  EXPECT_EQ(lastResortLine({53, 0x1A2B, 0x0040}, "HEXWELD"),
            "File not found in line 0 of module HEXWELD  at address 1A2B:0040");
  EXPECT_EQ(lastResortLine({75, 0xFFFF, 0x0}, "HEXWELD"),
            "Path/File access error in line 0 of module HEXWELD  at address FFFF:0000");
  EXPECT_EQ(lastResortLine({99, 1, 2}, "HEXWELD"),
            "Unprintable error in line 0 of module HEXWELD  at address 0001:0002");
}

}  // namespace
}  // namespace hexweld
