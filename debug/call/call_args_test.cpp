// The arguments of --call as BASIC writes them, and their values as BASIC
// prints them.
#include "call/call_args.h"

#include <gtest/gtest.h>

#include "call/call_run.h"
#include "call/call_text.h"

namespace dbg {
namespace {

// The expected bytes are little-endian, as DGROUP holds them. For INTEGER and LONG, &H gives the
// bit pattern, so &HFFFF is -1, and a minus sign negates what the digits gave: -&H10 is -16, hence
// F0 FF. For DOUBLE, &H is converted as a value instead: &H10 becomes 16.0.
TEST(CallArgs, NumbersAsBasicWritesThem) {
  struct Case {
    BasicType type;
    const char* text;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {BasicType::kInteger, "0", {0, 0}},
      {BasicType::kInteger, "32767", {0xFF, 0x7F}},
      {BasicType::kInteger, "-32768", {0x00, 0x80}},
      {BasicType::kInteger, "&HFFFF", {0xFF, 0xFF}},
      {BasicType::kInteger, "&h8000", {0x00, 0x80}},
      {BasicType::kInteger, "-&H10", {0xF0, 0xFF}},
      {BasicType::kLong, "-1", {0xFF, 0xFF, 0xFF, 0xFF}},
      {BasicType::kLong, "&H12345678", {0x78, 0x56, 0x34, 0x12}},
      {BasicType::kLong, "2147483647", {0xFF, 0xFF, 0xFF, 0x7F}},
      {BasicType::kSingle, "1.5", {0x00, 0x00, 0xC0, 0x3F}},
      {BasicType::kSingle, "-2", {0x00, 0x00, 0x00, 0xC0}},
      {BasicType::kSingle, "1E3", {0x00, 0x00, 0x7A, 0x44}},
      {BasicType::kSingle, ".5", {0x00, 0x00, 0x00, 0x3F}},
      {BasicType::kDouble, "1.5D+0", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {BasicType::kDouble, "&H10", {0, 0, 0, 0, 0, 0, 0x30, 0x40}},
  };
  for (const Case& c : cases) EXPECT_EQ(basicNumber(c.type, c.text), c.bytes) << c.text;
}

TEST(CallArgs, NumbersThatCannotBeReadAreRefusedWithTheReason) {
  struct Case {
    BasicType type;
    const char* text;
    const char* message;
  };
  // Decimal input is held to the signed range while hex may fill the type's width, so 32768
  // overflows here although &H8000 is read above; &H10000 needs a 17th bit. Text that is no number
  // at all gets the other message, even "inf", which C's own number readers accept.
  const Case cases[] = {
      {BasicType::kInteger, "32768", "overflow: 32768"},
      {BasicType::kInteger, "-32769", "overflow: -32769"},
      {BasicType::kInteger, "&H10000", "overflow: &H10000"},
      {BasicType::kInteger, "1.5", "not a number: 1.5"},
      {BasicType::kInteger, "", "not a number: "},
      {BasicType::kInteger, "&H", "not a number: &H"},
      {BasicType::kLong, "2147483648", "overflow: 2147483648"},
      {BasicType::kSingle, "1E39", "overflow: 1E39"},
      {BasicType::kSingle, "1E", "not a number: 1E"},
      {BasicType::kSingle, "inf", "not a number: inf"},
      {BasicType::kDouble, "1..2", "not a number: 1..2"},
      {BasicType::kDouble, "--1", "not a number: --1"},
  };
  for (const Case& c : cases) {
    try {
      basicNumber(c.type, c.text);
      // Reached only if nothing was thrown; without it a number wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << c.text << " was read";
    } catch (const CallInputError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(CallArgs, ValuesAsBasicPrintsThem) {
  struct Case {
    std::string arg;
    std::string value;
  };
  // Array values fill from element 0, not from K: a#(1)=0.5 sets element 0 and K only makes the
  // array reach element 1, which stays 0. The suffix alone picks the type and the printed exponent
  // letter, so c!=1D-5 is read and comes back with E.
  const Case cases[] = {
      {"n%=-5", "-5"},
      {"n%=&HFFFF", "-1"},
      {"x&=&H80000000", "-2147483648"},
      {"x!=0.1", "0.1"},  // the shortest decimal that reads back to the SINGLE
      {"x#=0.1", "0.1"},  // and to the DOUBLE
      {"x!=1E20", "1E+20"},
      {"x!", "0"},
      {"a#(1)=0.5", "0.5, 0"},
      // QuickBASIC writes a DOUBLE's exponent with D, a SINGLE's with E.
      {"c#=1D-5", "1D-05"},
      {"c#=-2.5E300", "-2.5D+300"},
      {"c!=1D-5", "1E-05"},
      {"a#(0)=1E20,1.5", "1D+20, 1.5"},
      {"s$=Hi", "\"Hi\""},
      {"s$", "\"\""},
  };
  for (const Case& c : cases) {
    const CallArguments call = parseCallArguments({c.arg});
    EXPECT_EQ(basicValue(call.variables[0], call.variables[0].bytes), c.value) << c.arg;
  }
}

TEST(CallText, CharactersOutsidePrintableAsciiAreChrJoinedByPlus) {
  // A quote cannot stand inside a BASIC literal, so it becomes CHR$(34). The split after \x01
  // keeps the "a" from being taken as another hex digit, and the explicit length 2 keeps the
  // string from ending at its NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"olleH", "\"olleH\""},
      {"Hi\r\n", "\"Hi\" + CHR$(13) + CHR$(10)"},
      {"\x01"
       "a",
       "CHR$(1) + \"a\""},
      {"say \"x\"", "\"say \" + CHR$(34) + \"x\" + CHR$(34)"},
      {std::string("\0\xFF", 2), "CHR$(0) + CHR$(255)"},
      {"", "\"\""},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(basicStringLiteral(text), literal);
  EXPECT_EQ(stringFromArgument("\"Hi\""), "Hi");
  EXPECT_EQ(stringFromArgument("Hi"), "Hi");
  // A single quote mark is not an enclosing pair, so it stays as a character.
  EXPECT_EQ(stringFromArgument("\""), "\"");
}

TEST(CallText, UnderUtf8ArgumentsAreCp437AndValuesShowTheirGlyphs) {
  // Byte FF has a CP437 character, the no-break space U+00A0, so under UTF-8 it is shown as C2 A0,
  // while control codes and 7F still need CHR$.
  const std::pair<std::string, std::string> literals[] = {
      {"Caf\x82", "\"Caf\xC3\xA9\""},
      {"\xC9\xCD\xBB\r", "\"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\" + CHR$(13)"},
      {"\x01\x7F\xFF", "CHR$(1) + CHR$(127) + \"\xC2\xA0\""},
  };
  for (const auto& [text, literal] : literals) {
    EXPECT_EQ(basicStringLiteral(text, TextCoding::kUtf8), literal);
  }
  struct Argument {
    std::string written, characters;
    char32_t missing;
  };
  // A character CP437 lacks is left out of the result and reported through the third parameter:
  // the euro sign gives "ab" and 20AC. CD BB happens to be valid UTF-8 for U+037B, so it is not
  // taken as two raw bytes, unlike the malformed "Caf\x82".
  const Argument arguments[] = {
      {"\"Caf\xC3\xA9\"", "Caf\x82", 0},
      {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD", 0},
      {"Caf\x82", "Caf\x82", 0},  // not UTF-8: its bytes
      {"\xCD\xBB", "", 0x037B},   // UTF-8 by chance: refused
      {"a\xE2\x82\xAC"
       "b",
       "ab", 0x20AC},
  };
  for (const Argument& a : arguments) {
    char32_t missing = 0;
    EXPECT_EQ(stringFromArgument(a.written, TextCoding::kUtf8, &missing), a.characters);
    EXPECT_EQ(missing, a.missing) << a.written;
  }
  // A value printed reads back as the same argument.
  const std::string box = "\xC9\xCD\xBB\xBA\x82\xBA";
  const std::string shown = basicStringLiteral(box, TextCoding::kUtf8);
  EXPECT_EQ(stringFromArgument(shown, TextCoding::kUtf8), box);
  EXPECT_EQ(stringFromArgument("\"\xC3\xA9\""), "\xC3\xA9");  // bytes without UTF-8
}

// An array is passed by the address of element K; the same name twice is the
// same variable, so the same address; BYVAL pushes its word.
TEST(CallArgs, WhatTheCallPushes) {
  // N& matches n& because names ignore case, and the later a%(0) picks another element of the same
  // array without resizing it.
  const CallArguments call =
      parseCallArguments({"a%(2)=1,2,3,4", "n&", "a%(0)", "BYVAL", "&H1234", "N&", "BYVAL -1"});
  // ASSERT stops the test here, as the lines below index both variables.
  ASSERT_EQ(call.variables.size(), 2u);
  EXPECT_EQ(call.variables[0].elements(), 4u);
  const CallLayout layout = layOutCall(call, 0x1012);
  // Four INTEGERs take 8 bytes, so n& follows at a + 8, and element 2 lies at a + 4.
  const uint16_t a = layout.address[0], n = layout.address[1];
  EXPECT_EQ(n, a + 8);
  EXPECT_EQ(layout.pushed,
            (std::vector<uint16_t>{static_cast<uint16_t>(a + 4), n, a, 0x1234, n, 0xFFFF}));
  // Six pushed words take 12 bytes and the far return address 4, so SP starts 16 below the top.
  EXPECT_EQ(layout.entrySp, layout.stackTop - 2 * 6 - 4);
  // Words alone, with no variable at all.
  EXPECT_EQ(layOutCall(parseCallArguments({"BYVAL 3", "BYVAL &HFFFF"}), 0x1012).pushed,
            (std::vector<uint16_t>{3, 0xFFFF}));
}

TEST(CallArgs, ArgumentsThatCannotBeReadNameTheArgument) {
  // The whole argument is quoted in front of the reason; for number errors the reason is
  // basicNumber's own text. The empty item in 1,,2 therefore leaves nothing after "not a number:
  // ".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"1x%"},
       "'1x%': an argument is NAME% NAME& NAME! NAME# or NAME$ (with =VALUE), "
       "NAME%(K)=N,N,... or BYVAL N"},
      {{"a$(1)"}, "'a$(1)': a string array cannot be passed"},
      {{"a%(x)=1"}, "'a%(x)=1': an array element is NAME(K), K from 0 to 9999"},
      {{"a%(0)=1,,2"}, "'a%(0)=1,,2': not a number: "},
      {{"BYVAL 70000"}, "'BYVAL 70000': overflow: 70000"},
  };
  for (const auto& [words, message] : cases) {
    try {
      parseCallArguments(words);
      ADD_FAILURE() << words[0] << " was read";
    } catch (const CallInputError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace dbg
