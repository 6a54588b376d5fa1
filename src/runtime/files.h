// Text files on numbered channels (1 to 255). Names keep DOS meaning on a
// case-sensitive file system: see resolveName in runtime/names.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hexweld {

enum class Links { kFollow, kRefuse };

// Opens an existing file for reading; never creates one.
void openInput(int ch, std::string_view name);
// Opens for writing from the start, creating or emptying the file. With
// Links::kRefuse a symbolic link under `name` is an error (75), never written
// through. A file without write permission is read-only (75). 55 when the file
// is open on another channel.
void openOutput(int ch, std::string_view name, Links links = Links::kFollow);
// Opens a new file beside `name` on `ch` for writing; commitReplacement renames
// it over `name` (keeping the old file's permission bits, owner and group;
// a device or pipe under `name` is written in place), closeChannel or
// closeAll without a commit removes it, so `name` is never left half-written.
// When `name` is a symbolic link, the file it points to is replaced and the
// link stays a link. A read-only or otherwise unwritable target raises 75 (70
// for a read-only file system) before anything is made.
void openReplacement(int ch, std::string_view name);
// Writes what is buffered and puts the replacement in place. The channel stays
// open (further writes go to the file now under the name) until it is closed.
// Raises 54 on a channel that holds no uncommitted replacement.
void commitReplacement(int ch);

// Length in bytes of the named file, or none when there is no such file.
// Raises what openInput would for a bad name, missing directory or refused access.
std::optional<long long> existingLength(std::string_view name);

// Reads to CR (one LF after it consumed); a lone LF stays in the line; NULs are
// dropped; Ctrl-Z ends the line and the file. Raises 62 when nothing is left.
std::string readLine(int ch);
// Reads one line of an assembler source: CR LF, CR alone and LF alone each end
// it (so CR CR LF is a line and an empty line); otherwise as readLine.
std::string readSourceLine(int ch);
// The same into `line`, whose room is kept from line to line (what it holds
// when a read fails is unspecified).
void readLine(int ch, std::string& line);
void readSourceLine(int ch, std::string& line);
// True when nothing is left or the next character is Ctrl-Z. Raises 54 on output.
bool atEnd(int ch);
void writeLine(int ch, std::string_view s);  // s and CR LF
void writeText(int ch, std::string_view s);  // s only

void closeChannel(int ch);  // a channel that is not open: nothing happens
void closeAll();

// Raises 53 when there is no such file, 55 when it is open, 75 when read-only.
void deleteFile(std::string_view name);
// As deleteFile, but a read-only file is removed too: for files the program
// made itself, which a umask or a debugger may have left without write
// permission. Still 53 when missing, 55 when open, 75 for a folder. A
// symbolic link under `name` is removed itself, or with Links::kRefuse
// refused (75) and left, as an output open refuses it.
void deleteOwnFile(std::string_view name, Links links = Links::kFollow);

}  // namespace hexweld
