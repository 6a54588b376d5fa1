#include "debugger/listing_scan.h"

#include <algorithm>
#include <string>

#include "common/ascii.h"
#include "runtime/strings.h"
#include "runtime/visible_text.h"

namespace hexweld {

namespace {

bool beginsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

bool isRejectionMarker(std::string_view line) {
  return beginsWith(line, "^") && find(line, "Error") > 0;
}

}  // namespace

bool beginsWithAddress(std::string_view line) {
  if (line.size() < 9 || line[4] != ':') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    if (!ascii::isHexDigit(line[i])) return false;
  }
  return true;
}

ScanStep ListingScan::next(std::string_view line, std::string_view raw) {
  bool capturing = seenUnassemble_;
  if (beginsWith(line, "-u")) {
    seenUnassemble_ = true;
    capturing = false;
  } else if (!seenUnassemble_) {
    followAssembleEcho(line, raw);
  }
  if (line == "q") return ScanStep::kStop;
  return capturing ? ScanStep::kCopy : ScanStep::kSkip;
}

void ListingScan::followAssembleEcho(std::string_view line, std::string_view raw) {
  if (beginsWith(line, "-a")) {
    seenAssemble_ = true;
  } else if (seenAssemble_ && beginsWithAddress(line)) {
    ++prompts_;
    // "SSSS:OOOO " and then the line as the debugger read it.
    promptTextColumn_ = static_cast<long>(raw.find_first_not_of(' ')) + 10;
    promptOffset_ = 0;
    for (char digit : line.substr(5, 4))
      promptOffset_ = promptOffset_ * 16 + ascii::hexValue(digit);
    offsets_.push_back(promptOffset_);
  } else if (isRejectionMarker(line)) {
    if (rejected_.empty() || rejected_.back() != prompts_) {
      rejected_.push_back(prompts_);
      StopPlace stop;
      if (prompts_ > 0) {
        stop.column = std::max(0L, static_cast<long>(raw.find('^')) - promptTextColumn_);
        stop.offset = promptOffset_;
      }
      rejections_.push_back({prompts_, stop});
    }
  }
}

bool rejectionReport(const std::vector<Rejection>& rejections, const std::vector<long>& sourceLines,
                     const KeptText& text, const ReportLine& emit, TextView view,
                     const RoutineLabels& labels, const std::vector<long>& promptOffsets) {
  // The rejections come in the order of their prompts.
  const auto rejected = [&rejections](long prompt) {
    auto it = std::lower_bound(rejections.begin(), rejections.end(), prompt,
                               [](const Rejection& r, long p) { return r.prompt < p; });
    return it != rejections.end() && it->prompt == prompt;
  };
  const auto label = [&](std::string_view name) {
    LabelDefinition definition;
    const long n = labels.firstDefinition(name);
    if (n < 1 || n > static_cast<long>(sourceLines.size())) return definition;
    definition.defined = true;
    definition.line = sourceLines[static_cast<std::size_t>(n - 1)];
    if (n <= static_cast<long>(promptOffsets.size()))
      definition.offset = promptOffsets[static_cast<std::size_t>(n - 1)];
    definition.taken = !rejected(n);
    return definition;
  };
  for (const Rejection& r : rejections) {
    if (r.prompt < 1 || r.prompt > static_cast<long>(sourceLines.size())) {
      emit("DEBUG rejected a line of its script");
      continue;
    }
    const std::string line = text(r.prompt);
    const std::string head =
        "Line " + std::to_string(sourceLines[r.prompt - 1]) + " rejected by DEBUG: ";
    emit(head + visibleText(line, view));
    StopPlace stop = r.stop;
    if (stop.column >= 0) {
      stop.column = std::min(stop.column, static_cast<long>(line.size()));
      const std::size_t at = visibleWidth(line, static_cast<std::size_t>(stop.column), view);
      emit(std::string(head.size() + at, ' ') + "^");
    }
    const RoutineFacts routine{sourceLines[static_cast<std::size_t>(r.prompt - 1)], label,
                               labels.levelAt(r.prompt)};
    std::optional<std::string> hint;
    hint =
        view == TextView::kUtf8 ? quotedCharacterHint(line, stop) : nonUtf8LocaleHint(line, stop);
    if (!hint) hint = rejectionHint(line, stop, routine);
    if (hint) emit(visibleText(*hint, view));
  }
  return !rejections.empty();
}

std::vector<std::string> promptCountReport(long prompts, long keptLines) {
  const long expected = keptLines + 1;
  if (prompts == 0 || prompts == expected) return {};
  return {"DEBUG's assembly took " + std::to_string(prompts) + (prompts == 1 ? " line" : " lines") +
          "; its script has " + std::to_string(expected)};
}

bool longItemReport(const std::vector<long>& promptOffsets, const std::vector<long>& sourceLines,
                    const KeptText& text, const ReportLine& emit) {
  if (promptOffsets.size() != sourceLines.size() + 1) return false;
  bool any = false;
  for (std::size_t n = 0; n < sourceLines.size(); ++n) {
    // Offsets wrap at the end of the 64 KiB segment.
    const long length = (promptOffsets[n + 1] - promptOffsets[n]) & 0xFFFF;
    if (length > kMaxListedItemBytes) {
      emit("Line " + std::to_string(sourceLines[n]) + " takes " + std::to_string(length) +
           " bytes; split it into items of at most " + std::to_string(kMaxListedItemBytes) +
           " bytes: " + text(static_cast<long>(n) + 1));
      any = true;
    }
  }
  return any;
}

}  // namespace hexweld
