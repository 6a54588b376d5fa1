// The bytes of the routine a call runs, as a loader carries them in asm$:
//  - from a source (NAME.asm): the lines hexweld sends to the debugger
//    (common/source_lines.h), assembled at offset 0 as debug assembles a
//    block, and the bytes of one more listed item for each line that
//    assembles nothing, and one after them, as hexweld's loader takes them;
//  - from a loader hexweld wrote (NAME.bas): the digits of its asm$ lines,
//    each pair one byte; every other line is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "isa/parser.h"

namespace dbg {

// The file named, or one whose name differs only in letter case. By the
// name's extension: .bas (any case) is a loader, anything else a
// source, whose quoted text `coding` takes as debug's session would. Raises
// CallInputError (the file cannot be read, a line is rejected, a loader
// holds no asm$ lines). A source is assembled from processor `level` on;
// its lines .8086, .186 or .286 change the level, and `level` becomes the
// highest one named, the level the routine runs at.
std::vector<uint8_t> readRoutine(const std::string& name, TextCoding coding, Level& level);

// The same from a file's bytes; `name` is for the messages.
std::vector<uint8_t> routineFromSource(std::string_view name, std::string_view bytes,
                                       TextCoding coding, Level& level);
std::vector<uint8_t> routineFromLoader(std::string_view name, std::string_view bytes);

}  // namespace dbg
