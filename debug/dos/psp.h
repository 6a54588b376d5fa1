// The program segment prefix DOS builds before a program (the 256 bytes at
// PSP:0000), the command tail at PSP:0080 and the two file control blocks
// DOS fills from the tail's first two names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cpu/cpu.h"

namespace dbg {

// The paragraph past the program's memory, as PSP:0002 gives it (640 KiB).
inline constexpr uint16_t kMemoryTop = 0xA000;
// Drives A: to C: exist; C: is the current one.
inline constexpr int kDriveCount = 3;
inline constexpr int kCurrentDrive = 2;
// The longest command tail: its length byte, the text and a CR fit in 0080-00FF.
inline constexpr size_t kMaxTail = 126;

// Reads the file name at text[pos] into fcb (drive, 8 name and 3 extension
// bytes, blank-padded, upper case) as INT 21 function 29 does with AL=01:
// leading blanks and one separator are skipped, "*" fills with "?". Moves pos
// past the name; returns AL: 00, 01 for a wildcard, FF for a drive that does
// not exist.
uint8_t parseFileName(std::string_view text, size_t& pos, std::span<uint8_t, 12> fcb);

// Writes `tail` (cut to kMaxTail) as the command tail of the program at
// segment:0000, and the FCBs at 005C and 006C from its first two names.
// Returns AX as DOS leaves it for the program: AL and AH are the parse results
// of the two names.
uint16_t writeCommandTail(Memory& memory, uint16_t segment, std::string_view tail);

// Writes the PSP's own fields at segment:0000 (INT 20 at 0000, the memory top
// at 0002, the vectors 22-24, the handle table, INT 21 and RETF at 0050), the
// rest of the first 0080 bytes zero. The tail and FCBs are left alone.
void writeProgramSegment(Memory& memory, uint16_t segment, uint16_t environment);

// The environment block a program gets: COMSPEC only.
void writeEnvironment(Memory& memory, uint16_t segment);

// The first file name of a tail as DEBUG's l and w take it: blanks, tabs and
// ";" "=" "," before it are skipped; it ends at one of them, at "/" or at the end.
std::string firstFileName(std::string_view tail);

// The three letters after the last "." of a name, upper case ("" for none).
std::string extensionOf(std::string_view name);

}  // namespace dbg
