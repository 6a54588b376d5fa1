#include "converters.h"

#include <gtest/gtest.h>

#include "blackbox.h"

namespace emu {

std::vector<uint8_t> nasmAssemble(const std::string& source, std::string* listing) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "routine.nasm", source);
  std::vector<std::string> args = {"-f", "bin", "-o", (dir / "routine.bin").string()};
  if (listing) {
    args.push_back("-l");
    args.push_back((dir / "routine.lst").string());
  }
  args.push_back((dir / "routine.nasm").string());
  blackbox::RunResult r = blackbox::run(NASM_BIN, args, {});
  if (listing) *listing = blackbox::readFile(dir / "routine.lst").value_or("");
  EXPECT_EQ(r.status, 0) << r.out;
  auto bytes = blackbox::readFile(dir / "routine.bin");
  if (r.status != 0 || !bytes) {
    ADD_FAILURE() << "nasm wrote no output:\n" << r.out;
    return {};
  }
  return {bytes->begin(), bytes->end()};
}

std::string hexweldConvert(const std::string& name, const std::string& source) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / (name + ".asm"), source);
  blackbox::RunOptions opt;
  opt.cwd = dir.path();
  opt.env["COMSPEC"] = std::nullopt;
  opt.env["PATH"] = "/usr/bin:/bin";
  // The sources are UTF-8 text, converted as on a UTF-8 desk.
  opt.env["LC_ALL"] = "C.UTF-8";
  blackbox::RunResult r = blackbox::run(HEXWELD_BIN, {name, name}, opt);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Done!"), std::string::npos) << r.out;
  auto loader = blackbox::readFile(dir / (name + ".bas"));
  if (!loader) {
    ADD_FAILURE() << "no loader written; hexweld printed:\n" << r.out;
    return {};
  }
  // Only the source and the loader remain: the temporary files are gone.
  EXPECT_EQ(blackbox::listDir(dir.path()),
            (std::vector<std::string>{name + ".asm", name + ".bas"}));
  return *loader;
}

}  // namespace emu
