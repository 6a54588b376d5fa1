#include "call/routine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "call/call_args.h"
#include "common/ascii.h"
#include "common/cp437.h"
#include "common/dos_names.h"
#include "common/loader_code.h"
#include "common/rejection_hint.h"
#include "common/source_lines.h"
#include "isa/block_assembler.h"
#include "isa/instruction.h"
#include "session/address.h"
#include "session/session.h"

namespace dbg {

namespace {

// The hint for the rejected line `at` of `kept`, as hexweld's report and debug
// at a terminal give it: from the line, where the assembler stopped, the
// labels the routine defines and the line's processor level; a quoted
// character CP437 lacks is named.
std::optional<std::string> rejectedLineHint(const std::vector<source::KeptLine>& kept,
                                            const std::vector<BlockLine>& lines, size_t at,
                                            const LabelTable& labels, Level level,
                                            TextCoding coding) {
  const AssembleResult& r = lines[at].result;
  if (r.missing != 0) return "Hint: " + cp437::missingMessage(r.missing);
  // Under a locale that is not UTF-8 a UTF-8 character is its bytes.
  if (coding != TextCoding::kUtf8) {
    if (auto hint = hints::nonUtf8LocaleHint(lines[at].text, {r.errorColumn, lines[at].address}))
      return hint;
  }
  const auto label = [&](std::string_view name) {
    hints::LabelDefinition definition;
    for (const source::KeptLine& k : kept) {
      if (hints::definedLabel(k.text) != name) continue;
      definition.defined = true;
      definition.line = k.number;
      break;
    }
    if (const uint16_t* value = labels.find(name)) {
      definition.defined = definition.taken = true;
      definition.offset = *value;
    }
    return definition;
  };
  const hints::RoutineFacts routine{kept[at].number, label, level};
  return hints::rejectionHint(lines[at].text, {r.errorColumn, lines[at].address}, routine);
}

}  // namespace

std::vector<uint8_t> routineFromSource(std::string_view name, std::string_view bytes,
                                       TextCoding coding, Level& level) {
  const std::vector<source::KeptLine> kept = source::keptLines(bytes);
  if (kept.empty()) throw CallInputError(std::string(name) + " holds no line to assemble");
  std::vector<BlockLine> lines;
  for (const source::KeptLine& k : kept) lines.push_back({k.text, 0, {}});
  LabelTable labels;
  const Level start = level;
  assembleBlock(lines, 0, labels, kStartSegment, coding, level);
  for (const BlockLine& line : lines) {
    if (const std::optional<Level> named = levelOfLine(line.text)) level = std::max(level, *named);
  }
  std::vector<uint8_t> code;
  size_t listed = 0;        // listing items the lines fill
  Level lineLevel = start;  // the level the assembler was at for line i
  for (size_t i = 0; i < lines.size(); ++i) {
    const AssembleResult& r = lines[i].result;
    if (const std::optional<Level> named = levelOfLine(lines[i].text)) lineLevel = *named;
    const std::string where = std::string(name) + " line " + std::to_string(kept[i].number);
    if (!r.ok) {
      const std::string head = where + " rejected: ";
      std::string message = head + lines[i].text + "\n" +
                            std::string(head.size() + static_cast<size_t>(r.errorColumn), ' ') +
                            "^";
      if (const std::optional<std::string> hint =
              rejectedLineHint(kept, lines, i, labels, lineLevel, coding))
        message += "\n" + *hint;
      throw CallInputError(message);
    }
    if (r.length() > kMaxItemBytes)
      throw CallInputError(where + " takes " + std::to_string(r.length()) +
                           " bytes; split it into items of at most " +
                           std::to_string(kMaxItemBytes) + " bytes: " + lines[i].text);
    if (r.empty) continue;
    code.insert(code.end(), r.bytes.begin(), r.bytes.end());
    ++listed;
  }
  // The listing goes on past the routine into memory that is zero: one
  // ADD [BX+SI],AL (00 00) for each listing line the loader takes beyond the
  // routine's items.
  code.resize(code.size() + 2 * (lines.size() + 1 - listed), 0);
  return code;
}

std::vector<uint8_t> routineFromLoader(std::string_view name, std::string_view bytes) {
  std::string digits;
  bool found = false;
  std::istringstream in{std::string(bytes)};
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string_view text = std::string_view(line).substr(first);
    std::string_view hex;
    if (text.starts_with(loader::kFirstCodeLine)) {
      digits.clear();
      hex = text.substr(loader::kFirstCodeLine.size());
    } else if (text.starts_with(loader::kNextCodeLine) && found) {
      hex = text.substr(loader::kNextCodeLine.size());
    } else {
      continue;
    }
    found = true;
    while (!hex.empty() && hex.back() == ' ') hex.remove_suffix(1);
    if (!hex.ends_with('"'))
      throw CallInputError(std::string(name) + " line " + std::to_string(number) +
                           ": an asm$ line ends with a double quote");
    hex.remove_suffix(1);
    for (const char c : hex) {
      if (!ascii::isHexDigit(c))
        throw CallInputError(std::string(name) + " line " + std::to_string(number) +
                             ": not a hexadecimal digit in asm$: " + std::string(hex));
    }
    digits += hex;
  }
  if (!found)
    throw CallInputError(std::string(name) +
                         " holds no asm$ lines: it is not a loader that hexweld wrote");
  std::vector<uint8_t> code;
  // As the loader's FOR loop takes them: pairs, and a last digit alone.
  for (size_t i = 0; i < digits.size(); i += 2) {
    int value = ascii::hexValue(digits[i]);
    if (i + 1 < digits.size()) value = value * 16 + ascii::hexValue(digits[i + 1]);
    code.push_back(static_cast<uint8_t>(value));
  }
  if (code.empty()) throw CallInputError(std::string(name) + ": asm$ holds no bytes");
  return code;
}

namespace {

// The file a ROUTINE names: as spelled, else the entry of its folder that
// differs only in letter case, as DOS names are looked up.
std::filesystem::path routinePath(const std::string& name) {
  const std::filesystem::path path(name);
  std::error_code error;
  if (std::filesystem::exists(path, error) || !path.has_filename()) return path;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::vector<std::string> entries;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    entries.push_back(it->path().filename().string());
  const dosname::Lookup found = dosname::chooseEntry(entries, path.filename().string());
  return found.found == dosname::Found::kOtherCase ? folder / found.entry : path;
}

}  // namespace

std::vector<uint8_t> readRoutine(const std::string& name, TextCoding coding, Level& level) {
  const std::filesystem::path path = routinePath(name);
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  if (!in || std::filesystem::is_directory(path, error))
    throw CallInputError(name + ": cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string extension = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char& c : extension) c = ascii::lower(c);
  return extension == ".bas" ? routineFromLoader(name, bytes.str())
                             : routineFromSource(name, bytes.str(), coding, level);
}

}  // namespace dbg
