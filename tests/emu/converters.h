// The two assemblers of the emulator tests, run on source text in fresh
// folders: nasm, and hexweld with the project's debug.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// nasm -f bin of NASM source; empty, with a test failure, when nasm fails.
// With `listing`, also nasm's listing (-l) of it.
std::vector<uint8_t> nasmAssemble(const std::string& source, std::string* listing = nullptr);

// The loader that `hexweld NAME NAME` writes for DEBUG source NAME.asm, run
// in a fresh folder with COMSPEC unset and no debug along PATH, so that its
// own interpreter finds the project's debug beside it. Empty, with a test
// failure, when no loader is written; a test failure too when hexweld does
// not end with exit code 0 and "Done!" or leaves any file but the two.
std::string hexweldConvert(const std::string& name, const std::string& source);

}  // namespace emu
