// Shared pieces of the fault-matrix tests: a work folder per test with its own
// program folder, stand-in debuggers written as small shell scripts, a model of
// what a run writes (script, listing, instruction file, hex string, loader) and
// snapshots of a folder, so each test can say that nothing was lost.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "blackbox.h"
#include "loader_text.h"

namespace fault {

namespace fs = std::filesystem;
using blackbox::RunResult;

inline const std::vector<std::string> kTempFiles = {"whoops.tmp", "$!temp!$.a2h", "!$temp$!.a2h",
                                                    "hey!.tmp"};

// A small routine that the project's debug assembles: three instructions.
inline const std::string kSource = "mov ax,1234\r\nmov bx,ax\r\nretf\r\n";
inline const std::vector<std::string> kSourceLines = {"mov ax,1234", "mov bx,ax", "retf"};
// Its hex string: the three instructions and the one listed after them.
inline const std::string kSourceHex =
    "B83412"
    "89C3"
    "CB"
    "0000";
inline const std::string kOldDest = "an older file that must survive\r\n";

inline std::string trimBlanks(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The loader for `hex`, line by line as hexweld writes it.
inline std::string expectedLoader(const std::string& hex) {
  const std::string q = "\"";
  std::string out = "CLS\r\n";
  std::string line = "asm$ = " + q;
  for (std::size_t p = 0; p < hex.size(); p += 2) {
    line += hex.substr(p, 2);
    if ((p + 2) % 70 == 0) {
      out += line + q + "\r\n";
      line = "asm$ = asm$ + " + q;
    }
  }
  out += line + q + "\r\n";
  for (std::string_view l : hexweld::testing::kLoaderTail) out += std::string(l) + "\r\n";
  return out;
}

// The debugger script for `kept` lines (fewer than 31 of them).
inline std::string expectedScript(const std::vector<std::string>& kept) {
  std::string s = "a0\r\n";
  for (const auto& l : kept) s += l + "\r\n";
  s += "\r\nu0\r\n";
  for (std::size_t i = 0; i < kept.size() / 31; ++i) s += "u\r\n";
  return s + "q\r\n";
}

// Every byte a run leaves in the current folder, phase by phase.
struct RunModel {
  std::string script, listing, instructions, hex, loader;
};

// Splits CR LF text into lines (no NUL, CR-only or Ctrl-Z cases needed here).
inline std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// What hexweld writes for `listing` with `kept` source lines: the scan and the
// byte columns, modelled directly.
inline RunModel modelFor(const std::vector<std::string>& kept, const std::string& listing) {
  RunModel m;
  m.script = expectedScript(kept);
  m.listing = listing;
  std::vector<std::string> copied;
  bool copying = false;
  for (const std::string& raw : crlfLines(listing)) {
    std::string line = trimBlanks(raw);
    if (line.rfind("-u", 0) == 0) {
      copying = true;
      continue;
    }
    if (line == "q") break;
    if (copying) {
      copied.push_back(line);
      m.instructions += line + "\r\n";
    }
  }
  for (std::size_t k = 0; k <= kept.size() && k < copied.size(); ++k)
    if (copied[k].size() > 10) m.hex += trimBlanks(copied[k].substr(10, 14));
  m.loader = expectedLoader(m.hex);
  return m;
}

// The listing the project's debug writes for `script`.
inline std::string debugListing(const std::string& script) {
  blackbox::TempDir dir;
  blackbox::RunOptions opt;
  opt.cwd = dir.path();
  opt.stdinBytes = script;
  return blackbox::run(DEBUG_BIN, {}, opt).out;
}

// Every entry of a folder (not recursive): file bytes, "<dir>" for a folder,
// "-> target" for a symbolic link.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink())
      s[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      s[name] = "<dir>";
    else
      s[name] = blackbox::readFile(e.path()).value_or("<unreadable>");
  }
  return s;
}

inline std::string describe(const Snapshot& s) {
  std::string out;
  for (const auto& [name, bytes] : s)
    out += "  " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
  return out;
}

// The names in `dir` that are one of the temporary files, in any letter case.
inline std::vector<std::string> tempFilesIn(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& name : blackbox::listDir(dir)) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& t : kTempFiles)
      if (lower == t) found.push_back(name);
  }
  return found;
}

// One test's world: a work folder (the current folder of the run) and a
// program folder that PATH names first, where a stand-in debugger can be put.
class World {
 public:
  World() {
    fs::create_directory(work());
    fs::create_directory(bin());
    // The project's debug, unless a test replaces it.
    fs::create_symlink(DEBUG_BIN, bin() / "debug");
  }

  fs::path root() const { return dir_.path(); }
  fs::path work() const { return dir_ / "work"; }
  fs::path bin() const { return dir_ / "bin"; }

  // Replaces the debugger by a shell script with this body.
  void fakeDebugger(const std::string& body) {
    fs::remove(bin() / "debug");
    blackbox::writeFile(bin() / "debug", "#!/bin/sh\n" + body);
    fs::permissions(bin() / "debug", fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
  }
  // A stand-in that reads its script and answers with the bytes of `listing`.
  void listingDebugger(const std::string& listing) {
    blackbox::writeFile(root() / "listing.txt", listing);
    fakeDebugger("cat >/dev/null\ncat '" + (root() / "listing.txt").string() + "'\n");
  }
  void noDebugger() { fs::remove(bin() / "debug"); }

  // Runs hexweld in `cwd` (the work folder by default) with `args`, standard
  // input `input`, no COMSPEC (so the built-in interpreter runs the debugger)
  // and PATH = the program folder, then the usual folders. `program` is the
  // hexweld to run; after runUnprivileged() it runs through setpriv.
  RunResult hexweld(const std::vector<std::string>& args, const std::string& input = {},
                    const fs::path& cwd = {}, const std::string& program = HEXWELD_BIN) const {
    blackbox::RunOptions opt;
    opt.cwd = cwd.empty() ? work() : cwd;
    opt.stdinBytes = input;
    opt.env["COMSPEC"] = std::nullopt;
    opt.env["PATH"] = bin().string() + ":/usr/bin:/bin";
    if (!asUser_) return blackbox::run(program, args, opt);
    std::vector<std::string> full = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    full.insert(full.end(), args.begin(), args.end());
    return blackbox::run("/usr/bin/setpriv", full, opt);
  }

  // From now on, runs go through setpriv as user and group 65534, when the
  // tests run as root (permissions do not bite root). The test folders are
  // opened to that user. Returns false when that is not possible.
  bool runUnprivileged() {
    if (geteuid() != 0) return true;
    if (access("/usr/bin/setpriv", X_OK) != 0) return false;
    for (const fs::path& p : {root(), work(), bin()})
      fs::permissions(p, fs::perms::all, fs::perm_options::add);
    // The program and the folders on the way to it must be reachable too.
    for (fs::path p = fs::path(HEXWELD_BIN).parent_path(); !p.empty() && p != p.root_path();
         p = p.parent_path())
      if (access(p.c_str(), X_OK) != 0) return false;
    asUser_ = true;
    return true;
  }

  // Mounts a tmpfs of `pages` pages at `where`, unmounted when the world
  // ends. Returns an empty string, or why it was not possible.
  std::string mountSmallDisk(const fs::path& where, long pages) {
    fs::create_directories(where);
    std::string options = "size=" + std::to_string(pages * getpagesize()) + ",mode=0777";
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0)
      return std::string("mount of a tmpfs not permitted: ") + std::strerror(errno);
    mounts_.push_back(where);
    return {};
  }
  std::string remountReadOnly(const fs::path& where) {
    if (mount("tmpfs", where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("remount read-only failed: ") + std::strerror(errno);
    return {};
  }

  ~World() {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  }

 private:
  blackbox::TempDir dir_;
  bool asUser_ = false;
  std::vector<fs::path> mounts_;
};

inline long pagesFor(std::size_t bytes) {
  long page = getpagesize();
  return static_cast<long>((bytes + page - 1) / page);
}

// The trap's first line for `code`.
inline std::string trapLine(int code) {
  return "Whoops! An error... No, it's not JUST an error - a QB error # " + std::to_string(code) +
         " !\r\n";
}

// The error code the trap printed, or -1.
inline int trappedCode(const std::string& out) {
  const std::string lead = "a QB error # ";
  auto at = out.find(lead);
  if (at == std::string::npos) return -1;
  return std::atoi(out.c_str() + at + lead.size());
}

}  // namespace fault
