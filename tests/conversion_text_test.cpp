// Whole runs of hexweld with the project's debug on routines with quoted
// text: under a UTF-8 locale a UTF-8 source and the same source saved in
// CP437 give the same loader, a character CP437 lacks is a rejected line with
// its hint, and messages show UTF-8 as the characters the user wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_debug/conversion_run.h"
#include "fault_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kUtf8 = "C.UTF-8";

const std::string kHead =
    "VoRTAK's   HEX-WELD    ver 1.0 (the first and last one...)\r\n\r\n"
    "Creating temporary file for DEBUG...\r\nRunning DEBUG...\r\nGetting HEX codes from "
    "DEBUG...\r\n";
const std::string kTail = "Deleting temporary files...\r\nDone!\r\n\r\n";

struct Converted {
  blackbox::RunResult run;
  std::optional<std::string> loader;
};

// Converts `source` with LC_ALL set to `locale` (LANG and LC_CTYPE are set
// to something else, so that only the locale's own rule decides).
Converted convert(const std::string& source, const std::string& locale) {
  fault::World w;
  w.setEnv("LC_ALL", locale);
  w.setEnv("LC_CTYPE", "POSIX");
  w.setEnv("LANG", "POSIX");
  blackbox::writeFile(w.work() / "prog.asm", source);
  Converted c{w.hexweld({"prog", "out"}), blackbox::readFile(w.work() / "out.bas")};
  return c;
}

// ; box.asm, as saved by a Linux editor (UTF-8) and by a DOS editor (CP437).
const std::string kUtf8Source =
    "db 'Caf\xC3\xA9'\r\n"
    "db ' \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97'\r\n"  // ' ╔═╗'
    "cmp al,'\xE2\x96\x91'\r\n"                       // '░'
    "retf\r\n";
const std::string kCp437Source =
    "db 'Caf\x82'\r\n"
    "db ' \xC9\xCD\xBB'\r\n"
    "cmp al,'\xB0'\r\n"
    "retf\r\n";
const std::string kDosBytes =
    "43616682"
    "20C9CDBB"
    "3CB0"
    "CB"
    "0000";

TEST(ConversionText, Utf8AndCp437SavedSourcesGiveTheSameLoader) {
  const Converted fromUtf8 = convert(kUtf8Source, kUtf8);
  const Converted fromCp437 = convert(kCp437Source, kUtf8);
  const Converted fromCp437InC = convert(kCp437Source, "C");
  for (const Converted* c : {&fromUtf8, &fromCp437, &fromCp437InC}) {
    EXPECT_EQ(c->run.status, 0) << c->run.out;
    EXPECT_EQ(c->loader, conversion::loaderFor(kDosBytes));
  }
}

TEST(ConversionText, OutsideAUtf8LocaleQuotedBytesStandAsTheyAre) {
  const Converted c = convert("db 'Caf\xC3\xA9'\r\nretf\r\n", "C");
  EXPECT_EQ(c.run.status, 0) << c.run.out;
  EXPECT_EQ(c.loader, conversion::loaderFor("436166C3A9CB0000"));
}

TEST(ConversionText, CharactersCp437LacksAreRejectedWithTheirHint) {
  // '€' in a UTF-8 file, and '═╗' saved in CP437 (CD BB), which UTF-8 reads
  // as U+037B: never silently misread.
  const Converted c =
      convert("nop\r\ndb 'Caf\xC3\xA9 \xE2\x82\xAC'\r\nmov al,'\xCD\xBB'\r\nretf\r\n", kUtf8);
  EXPECT_EQ(c.run.out,
            kHead +
                blackbox::crlf({
                    "Line 2 rejected by DEBUG: db 'Caf\xC3\xA9 \xE2\x82\xAC'",
                    std::string(35, ' ') + "^",
                    "Hint: \"\xE2\x82\xAC\" (U+20AC) has no CP437 code; a file saved in CP437 "
                    "converts with LC_ALL=C",
                    "Line 3 rejected by DEBUG: mov al,'\xCD\xBB'",
                    std::string(34, ' ') + "^",
                    "Hint: \"\xCD\xBB\" (U+037B) has no CP437 code; a file saved in CP437 "
                    "converts with LC_ALL=C",
                }) +
                kTail);
  EXPECT_EQ(c.run.status, 1);
  EXPECT_EQ(c.loader, std::nullopt);
}

TEST(ConversionText, MessagesShowUtf8AsCharactersWithTheCaretCountedInCharacters) {
  // Valid UTF-8 shows as its characters, other bytes (a lone E4, a byte-order
  // mark, a right-to-left override) as <XX>; the caret stands under the x of
  // 0x10 either way. Line 1 is one character only in UTF-8: under C its two
  // bytes are refused with the hint that names the locale.
  const std::string source =
      "mov al,'\xC3\xA9'\r\n"
      "db '\xE2\x95\x94\xE2\x95\x90', 0x10 ; \xE4 \xEF\xBB\xBF \xE2\x80\xAE\r\nretf\r\n";
  const std::string hint = "Hint: numbers are hexadecimal and take no 0x: write 10, not 0x10";
  const Converted utf8 = convert(source, kUtf8);
  EXPECT_EQ(utf8.run.out,
            kHead +
                blackbox::crlf({"Line 2 rejected by DEBUG: db '\xE2\x95\x94\xE2\x95\x90', 0x10 ; "
                                "<E4> <EF><BB><BF> <E2><80><AE>",
                                std::string(36, ' ') + "^", hint}) +
                kTail);
  const Converted c = convert(source, "C");
  EXPECT_EQ(
      c.run.out,
      kHead +
          blackbox::crlf({"Line 1 rejected by DEBUG: mov al,'<C3><A9>'", std::string(38, ' ') + "^",
                          "Hint: under this locale, which is not UTF-8, the UTF-8 character "
                          "U+00E9 is 2 bytes (C3 A9), not one; under a UTF-8 locale "
                          "(LC_ALL=C.UTF-8) it is its CP437 byte 82",
                          "Line 2 rejected by DEBUG: db '<E2><95><94><E2><95><90>', 0x10 ; "
                          "<E4> <EF><BB><BF> <E2><80><AE>",
                          std::string(58, ' ') + "^", hint}) +
          kTail);
}

}  // namespace
