// Black-box runs of hexweld's conversion against the fake debugger: a work
// folder with the source, a folder on PATH where the fake stands as "debug",
// and the console texts a run is expected to print.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "blackbox.h"
#include "loader_text.h"

namespace conversion {

namespace fs = std::filesystem;

inline const std::string kBanner = "VoRTAK's   HEX-WELD    ver 1.0 (the first and last one...)";
inline const std::vector<std::string> kPhaseMessages = {
    "Creating temporary file for DEBUG...", "Running DEBUG...", "Getting HEX codes from DEBUG...",
    "Creating .BAS file..."};

// The console up to and including the first `phases` phase messages.
inline std::string consoleThrough(std::size_t phases) {
  std::vector<std::string> lines{kBanner, ""};
  lines.insert(lines.end(), kPhaseMessages.begin(), kPhaseMessages.begin() + phases);
  return blackbox::crlf(lines);
}

inline std::string cleanUpMessages() {
  return blackbox::crlf({"Deleting temporary files...", "Done!", ""});
}

inline std::string trapMessages(int code) {
  return blackbox::crlf({"Whoops! An error... No, it's not JUST an error - a QB error # " +
                             std::to_string(code) + " !",
                         "Inform me on how this error occured, and I'll (maybe) try to fix that...",
                         " E-mail:", std::string(14, ' ') + HEXWELD_CONTACT_TEXT});
}

// A run that writes the loader; `question` is what the overwrite question printed.
inline std::string successfulRun(const std::string& question = "") {
  return consoleThrough(4) + question + cleanUpMessages();
}

// The loader for `hex` (an even number of digits): 70 digits to a code line,
// and an empty code line after a string that fills its last line.
inline std::string loaderFor(const std::string& hex) {
  std::vector<std::string> lines{"CLS"};
  std::size_t at = 0;
  do {
    lines.push_back(std::string(at == 0 ? "asm$ = " : "asm$ = asm$ + ") + "\"" +
                    hex.substr(at, 70) + "\"");
    at += 70;
  } while (at <= hex.size() && !hex.empty());
  for (std::string_view line : hexweld::testing::kLoaderTail) {
    lines.emplace_back(line);
  }
  return blackbox::crlf(lines);
}

inline std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

class Workspace {
 public:
  Workspace() : bin_(dir_ / "bin"), work_(dir_ / "work") {
    fs::create_directory(bin_);
    fs::create_directory(work_);
    fs::copy_file(FAKE_DEBUG_BIN, bin_ / "debug");
    env_["PATH"] = bin_.string() + ":/usr/bin:/bin";
    env_["COMSPEC"] = std::nullopt;
    env_["FAKE_DEBUG_SCRIPT_COPY"] = (dir_ / "script-received").string();
    env_["FAKE_DEBUG_LISTING"] = std::nullopt;
    env_["FAKE_DEBUG_MODE"] = std::nullopt;
  }

  const fs::path& work() const { return work_; }
  const fs::path& root() const { return dir_.path(); }
  std::map<std::string, std::optional<std::string>>& env() { return env_; }

  void put(const std::string& name, const std::string& bytes) {
    blackbox::writeFile(work_ / name, bytes);
  }
  std::optional<std::string> get(const std::string& name) const {
    return blackbox::readFile(work_ / name);
  }
  std::vector<std::string> files() const { return blackbox::listDir(work_); }

  // Makes the fake write `bytes` as its listing, whatever the script.
  void replayListing(const std::string& bytes) {
    blackbox::writeFile(dir_ / "listing", bytes);
    env_["FAKE_DEBUG_LISTING"] = (dir_ / "listing").string();
  }
  void fakeMode(const std::string& mode) { env_["FAKE_DEBUG_MODE"] = mode; }

  // The script the fake received, if it ran and read one.
  std::optional<std::string> scriptReceived() const {
    return blackbox::readFile(dir_ / "script-received");
  }

  blackbox::RunResult run(const std::vector<std::string>& args = {"prog", "out"},
                          const std::string& keys = "") {
    blackbox::RunOptions opt;
    opt.cwd = work_;
    opt.stdinBytes = keys;
    opt.env = env_;
    return blackbox::run(HEXWELD_BIN, args, opt);
  }

 private:
  blackbox::TempDir dir_;
  fs::path bin_;
  fs::path work_;
  std::map<std::string, std::optional<std::string>> env_;
};

}  // namespace conversion
