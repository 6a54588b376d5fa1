#include "runtime/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/strings.h"

namespace hexweld {
namespace {

using testing::codeOf;
namespace fs = std::filesystem;

class Files : public testing::InTempFolder {};

TEST_F(Files, ReadLineFollowsTheCrLfNulAndCtrlZRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd", {"ab", "cd"}},
      {"LF only is one line", "ab\ncd", {"ab\ncd"}},
      {"CR alone ends a line", "ab\rcd\r", {"ab", "cd"}},
      {"one LF after CR", "ab\r\n\ncd", {"ab", "\ncd"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"NULs dropped", std::string("a\0b\r\n\0", 6), {"ab", ""}},
      {"Ctrl-Z ends line and file",
       "ab\x1a"
       "cd\r\nef",
       {"ab"}},
      {"Ctrl-Z after a line", "ab\r\n\x1a\r\n", {"ab"}},
      {"Ctrl-Z first",
       "\x1a"
       "ab",
       {}},
      {"empty file", "", {}},
      {"tab and high bytes kept", "\t\xff\xe4 \r\n", {"\t\xff\xe4 "}},
      {"line across read buffers", std::string(9000, 'x') + "\r\ny", {std::string(9000, 'x'), "y"}},
      // Input is read 64 KiB at a time: the CR is the last byte of the first
      // block, its LF the first of the next.
      {"CR LF split between read blocks",
       std::string(32767, 'x') + "\r\n" + std::string(32766, 'w') + "\r\ny",
       {std::string(32767, 'x'), std::string(32766, 'w'), "y"}},
      {"NUL and Ctrl-Z at a block's start",
       std::string(32767, 'x') + "\r\n" + std::string(32765, 'w') + "\r\n" +
           std::string("\0a\x1a", 3),
       {std::string(32767, 'x'), std::string(32765, 'w'), "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("in.txt", c.bytes);
    openInput(3, "in.txt");
    std::vector<std::string> got;
    while (!atEnd(3)) got.push_back(readLine(3));
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(codeOf([] { readLine(3); }), kInputPastEndOfFile);
    EXPECT_TRUE(atEnd(3));
    closeChannel(3);
    // Read into one string, the same lines, each without the one before.
    openInput(3, "in.txt");
    got.clear();
    for (std::string line = "left over"; !atEnd(3);) {
      readLine(3, line);
      got.push_back(line);
    }
    EXPECT_EQ(got, c.lines);
    closeChannel(3);
  }
}

TEST_F(Files, ReadSourceLineEndsALineAtCrLfCrOrLf) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd", {"ab", "cd"}},
      {"LF alone", "ab\ncd\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", {"ab", "cd"}},
      {"LF after CR LF is an empty line", "ab\r\n\ncd", {"ab", "", "cd"}},
      {"CR CR LF is a line and an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"every mix", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"LF first", "\nab", {"", "ab"}},
      {"NULs dropped", std::string("a\0b\n\0", 6), {"ab", ""}},
      {"Ctrl-Z ends line and file", "ab\x1a\ncd", {"ab"}},
      {"LF-only lines across read buffers",
       std::string(5000, 'x') + "\n" + std::string(5000, 'y') + "\n",
       {std::string(5000, 'x'), std::string(5000, 'y')}},
      {"CR LF split between read blocks is one line end",
       std::string(32767, 'x') + "\n" + std::string(32767, 'w') + "\r\ny",
       {std::string(32767, 'x'), std::string(32767, 'w'), "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("in.txt", c.bytes);
    openInput(3, "in.txt");
    std::vector<std::string> got;
    while (!atEnd(3)) got.push_back(readSourceLine(3));
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(codeOf([] { readSourceLine(3); }), kInputPastEndOfFile);
    closeChannel(3);
    openInput(3, "in.txt");
    got.clear();
    for (std::string line = "left over"; !atEnd(3);) {
      readSourceLine(3, line);
      got.push_back(line);
    }
    EXPECT_EQ(got, c.lines);
    closeChannel(3);
  }
}

TEST_F(Files, ALineLongerThanAStringRaises5) {
  put("long.txt", std::string(kMaxString, 'a') + "\r\n" + std::string(kMaxString + 1, 'b'));
  openInput(1, "long.txt");
  EXPECT_EQ(readLine(1).size(), kMaxString);
  EXPECT_EQ(codeOf([] { readLine(1); }), kIllegalFunctionCall);
}

TEST_F(Files, WritesExactlyWhatIsGivenThrough512ByteBuffer) {
  openOutput(2, "out.txt");
  writeLine(2, "ab");
  writeText(2, "cd");
  writeLine(2, "");
  writeText(2, std::string(503, 'x'));  // 511 bytes buffered in all
  EXPECT_EQ(fs::file_size("out.txt"), 0u);
  writeText(2, "y");  // the 512th byte fills the buffer
  EXPECT_EQ(fs::file_size("out.txt"), 512u);
  std::string longLine(2000, 'z');
  writeLine(2, longLine);
  closeChannel(2);
  EXPECT_EQ(get("out.txt"), "ab\r\ncd\r\n" + std::string(503, 'x') + "y" + longLine + "\r\n");
}

TEST_F(Files, OpenOutputEmptiesAnExistingFileAndCreatesInLowerCase) {
  put("old.txt", "previous contents");
  openOutput(1, "OLD.TXT");  // found without regard to case
  closeChannel(1);
  EXPECT_EQ(get("old.txt"), "");
  openOutput(1, "NEW.BAS");
  writeText(1, "x");
  closeAll();
  EXPECT_EQ(get("new.bas"), "x");
  EXPECT_FALSE(fs::exists("NEW.BAS"));
}

TEST_F(Files, ChannelRules) {
  put("a.txt", "a\r\n");
  put("b.txt", "b\r\n");
  EXPECT_EQ(codeOf([] { openInput(0, "a.txt"); }), kBadFileNameOrNumber);
  EXPECT_EQ(codeOf([] { openInput(256, "a.txt"); }), kBadFileNameOrNumber);
  EXPECT_EQ(codeOf([] { readLine(7); }), kBadFileNameOrNumber);
  EXPECT_EQ(codeOf([] { writeText(7, "x"); }), kBadFileNameOrNumber);
  EXPECT_EQ(codeOf([] { closeChannel(7); }), 0);
  EXPECT_EQ(codeOf([] { closeChannel(0); }), kBadFileNameOrNumber);

  openInput(255, "a.txt");
  EXPECT_EQ(codeOf([] { openInput(255, "b.txt"); }), kFileAlreadyOpen);
  EXPECT_EQ(codeOf([] { openOutput(1, "a.txt"); }), kFileAlreadyOpen);
  EXPECT_EQ(codeOf([] { openOutput(1, "A.TXT"); }), kFileAlreadyOpen);
  EXPECT_EQ(codeOf([] { openReplacement(1, "a.txt"); }), kFileAlreadyOpen);
  EXPECT_EQ(codeOf([] { writeLine(255, "x"); }), kBadFileMode);
  EXPECT_EQ(get("a.txt"), "a\r\n");

  openOutput(4, "c.txt");
  EXPECT_EQ(codeOf([] { readLine(4); }), kInputPastEndOfFile);
  EXPECT_EQ(codeOf([] { atEnd(4); }), kBadFileMode);
  EXPECT_EQ(codeOf([] { openInput(5, "c.txt"); }), kFileAlreadyOpen);
  EXPECT_EQ(codeOf([] { commitReplacement(4); }), kBadFileMode);
  closeAll();
  EXPECT_EQ(codeOf([] { readLine(255); }), kBadFileNameOrNumber);
  openInput(1, "a.txt");
  openInput(2, "a.txt");  // reading twice is allowed
  EXPECT_EQ(readLine(2), "a");
}

TEST_F(Files, OpenFailuresRaiseTheirCodes) {
  fs::create_directory("dir");
  put("plain", "x");
  struct Case {
    std::string name;
    int input, output;
  };
  const Case cases[] = {
      {"missing.txt", kFileNotFound, 0},
      {"nodir\\x.txt", kPathNotFound, kPathNotFound},
      {"plain\\x.txt", kPathNotFound, kPathNotFound},
      {"dir", kPathFileAccessError, kPathFileAccessError},
      {"", kBadFileNameOrNumber, kBadFileNameOrNumber},
      {"a+b", kBadFileName, kBadFileName},
      {"\tprog.asm", kBadFileName, kBadFileName},
      {"a*.asm", kBadFileName, kBadFileName},
      {"dir\\\\x", kBadFileName, kBadFileName},
      {"dir\\", kBadFileName, kBadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codeOf([&] { openInput(1, c.name); }), c.input);
    closeAll();
    EXPECT_EQ(codeOf([&] { openOutput(1, c.name); }), c.output);
    closeAll();
  }
  EXPECT_TRUE(fs::exists("missing.txt"));  // only openOutput created it
}

TEST_F(Files, OpenInputNeverCreates) {
  EXPECT_EQ(codeOf([] { openInput(1, "PROG.ASM"); }), kFileNotFound);
  EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(Files, ExistingLengthLooksWithoutOpeningOrChanging) {
  fs::create_directory("dir");
  put("five.txt", "12345");
  put("empty.txt", "");
  EXPECT_EQ(existingLength("FIVE.TXT"), 5);
  EXPECT_EQ(existingLength("empty.txt"), 0);
  EXPECT_EQ(existingLength("none.txt"), std::nullopt);
  EXPECT_EQ(codeOf([] { existingLength("nodir\\none.txt"); }), kPathNotFound);
  EXPECT_EQ(codeOf([] { existingLength("dir"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { existingLength("\tx"); }), kBadFileName);
  EXPECT_EQ(codeOf([] { existingLength(""); }), kBadFileNameOrNumber);
  EXPECT_EQ(get("five.txt"), "12345");
  EXPECT_FALSE(fs::exists("none.txt"));
  openInput(1, "five.txt");  // no channel was taken
}

TEST_F(Files, DeleteFileRules) {
  put("gone.txt", "x");
  deleteFile("GONE.TXT");
  EXPECT_FALSE(fs::exists("gone.txt"));
  EXPECT_EQ(codeOf([] { deleteFile("gone.txt"); }), kFileNotFound);

  put("open.txt", "x");
  openInput(3, "open.txt");
  EXPECT_EQ(codeOf([] { deleteFile("open.txt"); }), kFileAlreadyOpen);
  closeChannel(3);
  deleteFile("open.txt");

  put("ro.txt", "x");
  fs::permissions("ro.txt", fs::perms::owner_read);
  EXPECT_EQ(codeOf([] { deleteFile("ro.txt"); }), kPathFileAccessError);
  EXPECT_TRUE(fs::exists("ro.txt"));

  fs::create_directory("dir");
  EXPECT_EQ(codeOf([] { deleteFile("dir"); }), kPathFileAccessError);

  // A link is removed itself; what it points to stays.
  put("target.txt", "keep");
  fs::create_symlink("target.txt", "link.tmp");
  deleteFile("link.tmp");
  EXPECT_FALSE(fs::is_symlink("link.tmp"));
  EXPECT_EQ(get("target.txt"), "keep");
}

TEST_F(Files, AReadOnlyFileIsNeverWritten) {
  put("ro.bas", "keep");
  fs::permissions("ro.bas", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(codeOf([] { openOutput(1, "RO.BAS"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { openOutput(1, "ro.bas", Links::kRefuse); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { openReplacement(1, "ro.bas"); }), kPathFileAccessError);
  fs::create_symlink("ro.bas", "link.bas");
  EXPECT_EQ(codeOf([] { openReplacement(1, "link.bas"); }), kPathFileAccessError);
  EXPECT_EQ(get("ro.bas"), "keep");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.bas", "ro.bas"}));  // no replacement left
}

TEST_F(Files, RefusedLinksAreNeverWrittenThrough) {
  put("victim.txt", "keep");
  fs::create_symlink("victim.txt", "whoops.tmp");
  EXPECT_EQ(codeOf([] { openOutput(2, "whoops.tmp", Links::kRefuse); }), kPathFileAccessError);
  EXPECT_EQ(get("victim.txt"), "keep");
  openOutput(2, "whoops.tmp", Links::kFollow);
  writeText(2, "new");
  closeChannel(2);
  EXPECT_EQ(get("victim.txt"), "new");
}

// A left-over file under a refused-link name is replaced, not written in
// place: a hard link keeps its other name's bytes, a pipe cannot block.
TEST_F(Files, RefusedLinksReplaceALeftOverFile) {
  put("victim.txt", "keep");
  fs::create_hard_link("victim.txt", "hey!.tmp");
  ASSERT_EQ(mkfifo("whoops.tmp", 0644), 0);
  for (int ch : {2, 5}) {
    openOutput(ch, ch == 2 ? "whoops.tmp" : "hey!.tmp", Links::kRefuse);
    writeText(ch, "new");
    closeChannel(ch);
  }
  EXPECT_EQ(get("victim.txt"), "keep");
  EXPECT_EQ(get("hey!.tmp"), "new");
  EXPECT_EQ(get("whoops.tmp"), "new");
  EXPECT_TRUE(fs::is_regular_file("whoops.tmp"));
}

TEST_F(Files, AFullDiskRaises61AndTheChannelIsFreedOnClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  openOutput(1, "/DEV/FULL");
  writeText(1, "short");
  EXPECT_EQ(codeOf([] { closeChannel(1); }), kDiskFull);
  EXPECT_EQ(codeOf([] { closeChannel(1); }), 0);  // already closed
  openOutput(1, "/dev/full");
  EXPECT_EQ(codeOf([] { writeText(1, std::string(600, 'x')); }), kDiskFull);
  closeAll();
}

TEST_F(Files, AReplacementTakesTheNameOnlyOnCommit) {
  put("dest.bas", "old");
  fs::permissions("dest.bas",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  openReplacement(1, "DEST.BAS");
  writeLine(1, "new");
  EXPECT_EQ(get("dest.bas"), "old");
  commitReplacement(1);
  EXPECT_EQ(get("dest.bas"), "new\r\n");
  closeChannel(1);
  EXPECT_EQ(get("dest.bas"), "new\r\n");
  EXPECT_EQ(fs::status("dest.bas").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  openReplacement(1, "dest.bas");
  writeLine(1, "abandoned");
  closeAll();  // no commit: the old contents stay
  EXPECT_EQ(get("dest.bas"), "new\r\n");
  EXPECT_EQ(fs::directory_entry("dest.bas").exists(), true);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"dest.bas"});
}

TEST_F(Files, AReplacementOfALinkKeepsTheLink) {
  fs::create_directory("real");
  put("real/loader.bas", "old");
  fs::create_symlink("real/loader.bas", "out.bas");
  openReplacement(1, "OUT.BAS");
  writeText(1, "new");
  commitReplacement(1);
  closeAll();
  EXPECT_TRUE(fs::is_symlink("out.bas"));
  EXPECT_EQ(get("real/loader.bas"), "new");

  openReplacement(1, "fresh.bas");  // no file yet
  writeText(1, "x");
  commitReplacement(1);
  closeAll();
  EXPECT_EQ(get("fresh.bas"), "x");
}

}  // namespace
}  // namespace hexweld
