// Temporary folders and files for every test program (unit tests, black-box
// tests, emulator tests, fuzz targets): a fresh folder under the temporary
// directory that is removed with everything in it, the same folder made
// current for a while, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace hexweld::testing {

// A fresh folder, e.g. /tmp/hexweld-test-Ab12Cd, removed when the object
// goes. Permissions a test took away inside it are given back first, so the
// removal cannot fail on them.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "hexweld-test") {
    namespace fs = std::filesystem;
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // A name nobody has: the folder is made only where nothing is yet, and
    // only its owner may enter it.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = std::string(prefix) + "-";
      for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
      fs::path candidate = fs::temp_directory_path() / name;
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) {
        fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder");
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A TempFolder that is the current folder for the life of the object; the
// previous current folder comes back at the end. `beforeLeaving` runs first
// (the unit tests close the files the code under test left open there).
class CurrentFolder {
 public:
  explicit CurrentFolder(std::function<void()> beforeLeaving = {},
                         std::string_view prefix = "hexweld-test")
      : beforeLeaving_(std::move(beforeLeaving)),
        previous_(std::filesystem::current_path()),
        folder_(prefix) {
    std::filesystem::current_path(folder_.path());
  }
  ~CurrentFolder() {
    if (beforeLeaving_) beforeLeaving_();
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  std::function<void()> beforeLeaving_;
  std::filesystem::path previous_;
  TempFolder folder_;  // removed after the current folder is restored
};

// Writes `bytes` as the whole file; throws when that fails.
inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The whole file, or none when it cannot be read.
inline std::optional<std::string> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole file; throws when it cannot be read.
inline std::string fileBytes(const std::filesystem::path& p) {
  std::optional<std::string> bytes = readFile(p);
  if (!bytes) throw std::runtime_error("cannot read " + p.string());
  return std::move(*bytes);
}

}  // namespace hexweld::testing
