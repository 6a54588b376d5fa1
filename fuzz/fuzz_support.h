// Shared pieces of the fuzz targets: a scratch folder made current for the
// whole fuzzing process, file helpers that stop the run when they fail (both
// over the tests' temp_folder.h), and the check that stops a run.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "temp_folder.h"

namespace fuzz {

// Prints what went wrong and aborts, which libFuzzer records as a crash with
// the input that caused it.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n", what);
  if (!detail.empty()) {
    std::fprintf(stderr, "detail (%zu bytes): ", detail.size());
    for (unsigned char c : detail.substr(0, 400))
      std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// Makes a fresh folder under the temporary directory current, and removes it
// when the process ends. The phases under test use fixed names in the current
// folder, so each fuzzing process gets its own. libFuzzer reads its corpus
// folders and input files after this, so relative ones in `argv` are made
// absolute first.
inline void enterScratchFolder(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    char*& arg = (*argv)[i];
    if (arg[0] == '-' || !std::filesystem::exists(arg)) continue;
    static std::deque<std::string> absolute;  // elements never move
    absolute.push_back(std::filesystem::absolute(arg).string());
    arg = absolute.back().data();
  }
  try {
    // Removed by its destructor when the process ends.
    static hexweld::testing::TempFolder folder("hexweld-fuzz");
    std::filesystem::current_path(folder.path());
  } catch (const std::exception& e) {
    fail("cannot make the scratch folder", e.what());
  }
}

// Sends the program's standard output to /dev/null: the phases print progress
// messages that would drown libFuzzer's own report (which goes to stderr).
inline void silenceStdout() {
  int fd = open("/dev/null", O_WRONLY);
  if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) fail("cannot silence stdout");
  close(fd);
}

inline void putFile(const std::string& name, std::string_view bytes) {
  try {
    hexweld::testing::writeFile(name, bytes);
  } catch (const std::exception&) {
    fail("cannot write scratch file", name);
  }
}

// hexweld deletes its listing before the debugger runs, so a target that
// places a listing of its own hands it over the way a debugger would: COMSPEC
// names a stand-in interpreter that copies `placed` to `listing` when run.
// Call after enterScratchFolder.
inline void placeListingsThroughComspec(const std::string& placed, std::string_view listing) {
  const std::string script = std::filesystem::absolute("place-listing.sh").string();
  std::string text = "#!/bin/sh\nexec cat '";
  text += std::filesystem::absolute(placed).string();
  text += "' > '";
  text += listing;
  text += "'\n";
  putFile(script, text);
  if (chmod(script.c_str(), 0755) != 0) fail("cannot make the stand-in interpreter", script);
  setenv("COMSPEC", script.c_str(), 1);
}

// What the stand-in debugger run of a target that places listings (see
// listing_target.cpp) puts in place as the listing.
inline const std::string kPlacedListing = "placed-listing.txt";

inline std::string fileBytes(const std::string& name) {
  std::optional<std::string> bytes = hexweld::testing::readFile(name);
  if (!bytes) fail("cannot read scratch file", name);
  return std::move(*bytes);
}

}  // namespace fuzz
