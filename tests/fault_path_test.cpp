// Finding `debug` without COMSPEC: along PATH by its exact name, in absolute
// PATH folders only, then in hexweld's own folder. A program planted in the
// current folder (or one that only matches without regard to letter case)
// never runs, whatever PATH holds.
#include <gtest/gtest.h>

#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

const std::string kLoader = fault::expectedLoader(fault::kSourceHex);

// A stand-in that leaves a mark and lists other code.
void plant(const World& w, const fs::path& where) {
  fs::create_directories(where.parent_path());
  blackbox::writeFile(where,
                      "#!/bin/sh\ncat >/dev/null\n: > '" + (w.root() / "planted-ran").string() +
                          "'\nprintf -- '-u0\\r\\n0B3C:0000 CD03          INT 3\\r\\n-q\\r\\n'\n");
  fs::permissions(where, fs::perms::all);
}

TEST(DebugLookup, NeverRunsAProgramFoundThroughTheCurrentFolder) {
  struct Case {
    const char* name;
    std::string path;                  // PATH; "BIN" stands for the program folder
    std::vector<std::string> planted;  // relative to the work folder
  };
  const std::vector<Case> cases = {
      {"empty entry first", ":/usr/bin:/bin", {"Debug", "debug"}},
      {"empty entry last", "/usr/bin:/bin:", {"DEBUG", "debug"}},
      {"empty entry between", "/usr/bin::/bin", {"debug"}},
      {"dot", ".:/usr/bin:/bin", {"debug", "Debug"}},
      {"relative folder", "tools:/usr/bin", {"tools/debug"}},
      {"dot-dot", "../work:/usr/bin", {"debug"}},
      {"other letter case on PATH", "BIN:/usr/bin", {"BIN/Debug", "BIN/DEBUG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.noDebugger();  // not on PATH: hexweld's own folder holds the real one
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    std::string path = c.path;
    if (auto at = path.find("BIN"); at != std::string::npos) path.replace(at, 3, w.bin().string());
    for (const std::string& p : c.planted) {
      std::string where = p;
      if (where.rfind("BIN/", 0) == 0) {
        plant(w, w.bin() / where.substr(4));
      } else {
        plant(w, w.work() / where);
      }
    }
    w.setEnv("PATH", path);

    const auto r = w.hexweld({"prog", "out"});

    EXPECT_FALSE(fs::exists(w.root() / "planted-ran")) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
  }
}

// The exact name in an absolute PATH folder is found before hexweld's own.
TEST(DebugLookup, TheExactNameOnPathComesFirst) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  w.listingDebugger(
      "-u0\r\n0B3C:0000 90            NOP\r\n0B3C:0001 90            NOP\r\n"
      "0B3C:0002 90            NOP\r\n0B3C:0003 90            NOP\r\n-q\r\n");
  const auto r = w.hexweld({"prog", "out"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::expectedLoader("90909090"));
}

}  // namespace
