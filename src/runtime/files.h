// Text files on numbered channels (1 to 255). Names keep DOS meaning on a
// case-sensitive file system: see resolveName.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hexweld {

enum class Links { kFollow, kRefuse };

// Opens an existing file for reading; never creates one.
void openInput(int ch, std::string_view name);
// Opens for writing from the start, creating or emptying the file. With
// Links::kRefuse a symbolic link under `name` is an error, never written through.
void openOutput(int ch, std::string_view name, Links links = Links::kFollow);
// Opens a new file beside `name` on `ch` for writing; commitReplacement renames
// it over `name` (keeping the old file's permission bits), closeChannel or
// closeAll without a commit removes it, so `name` is never left half-written.
void openReplacement(int ch, std::string_view name);
void commitReplacement(int ch);

// Length in bytes of the named file, or none when there is no such file.
// Raises what openInput would for a bad name, missing directory or refused access.
std::optional<long long> existingLength(std::string_view name);

// Reads to CR (one LF after it consumed); a lone LF stays in the line; NULs are
// dropped; Ctrl-Z ends the line and the file. Raises 62 when nothing is left.
std::string readLine(int ch);
// True when nothing is left or the next character is Ctrl-Z. Raises 54 on output.
bool atEnd(int ch);
void writeLine(int ch, std::string_view s);  // s and CR LF
void writeText(int ch, std::string_view s);  // s only

void closeChannel(int ch);  // a channel that is not open: nothing happens
void closeAll();

// Raises 53 when there is no such file, 55 when it is open, 75 when read-only.
void deleteFile(std::string_view name);

// The host path a DOS-style name stands for: "\" and "/" separate components,
// each looked up exactly, else case-insensitively; a component that matches
// nothing keeps its spelling except that, for `forCreate`, the last one is
// lower-cased. Raises 64 for a name with forbidden characters, 52 when empty.
std::string resolveName(std::string_view name, bool forCreate);

// True when the two names stand for the same file: after any links are
// followed, the same existing file, or the same folder and a last component
// equal without regard to letter case. False when either name is refused.
bool sameFileName(std::string_view a, std::string_view b);

}  // namespace hexweld
