// For unit tests of code that works on channels and files in the current
// folder: the shared temporary folder (temp_folder.h) with every channel
// closed before it is left, and the code a call raises.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/names_host.h"
#include "temp_folder.h"

namespace hexweld::testing {

// Ends a test's run: closes every channel (a failure to close, where a test
// may have made the folder unwritable, has nothing left to report to) and
// forgets what the run learnt of its folders, which the next test's run, in
// another current folder, must not take for its own.
inline void endRun() {
  try {
    closeAll();
  } catch (const RuntimeError&) {
  }
  host::forgetFolders();
}

// A fresh current folder for the life of the object, the run ended at the end.
class ScratchFolder : public CurrentFolder {
 public:
  ScratchFolder() : CurrentFolder(endRun, "hexweld-unit") {}
};

// The fixture form: each test runs in its own ScratchFolder.
class InTempFolder : public ::testing::Test {
 protected:
  static void put(const std::filesystem::path& p, const std::string& bytes) { writeFile(p, bytes); }
  static std::string get(const std::filesystem::path& p) { return readFile(p).value_or(""); }

  ScratchFolder folder_;
  const std::filesystem::path& dir_ = folder_.path();
};

// The code `f` raises, or 0 when it raises nothing.
template <typename F>
int codeOf(F&& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.code;
  }
  return 0;
}

}  // namespace hexweld::testing
