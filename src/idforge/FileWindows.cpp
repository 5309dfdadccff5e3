// FileWindows - searches a large file for tags in overlapping windows.
#include "idforge/FileWindows.h"

#include <algorithm>
#include <string>

#include "platform/core/Fatal.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/FileByteRange.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {

// Searches a file for tags while holding one window of its text at a time. visit walks forward and
// findFirst runs on top of it; findLast walks back from the end, and findLastBefore reads a single
// window. The static searches work inside one window's text, and the members add the window's
// offset to turn a hit into a file position. The file size is the one given here and is not
// measured again.
FileWindows::FileWindows(std::filesystem::path path, std::uint64_t fileSize, std::size_t windowBytes,
                         std::size_t advanceBytes)
    : path_(std::move(path)), fileSize_(fileSize), windowBytes_(windowBytes), advanceBytes_(advanceBytes) {
  // A step of 0 would keep visit at the same offset for ever, and a step longer than the window
  // would leave bytes between two windows unread.
  if (advanceBytes_ == 0 || advanceBytes_ > windowBytes_) fatalError("file windows that never advance");
}

std::size_t FileWindows::find(std::string_view text, std::string_view tag, std::size_t from, Case comparison) {
  return comparison == Case::exact ? text.find(tag, from) : findIgnoringAsciiCase(text, tag, from);
}

std::size_t FileWindows::findLast(std::string_view text, std::string_view tag, Case comparison) {
  return comparison == Case::exact ? text.rfind(tag) : findLastIgnoringAsciiCase(text, tag);
}

bool FileWindows::visit(std::uint64_t from, std::uint64_t limit,
                        const std::function<bool(std::string_view, std::uint64_t)>& visitor) const {
  std::uint64_t end = std::min(limit, fileSize_);
  // limit bounds where a window begins, not where it ends, so the visitor can be shown text that
  // lies beyond limit.
  for (std::uint64_t offset = from; offset < end; offset += advanceBytes_) {
    Expected<std::string> window = readFileByteRange(path_, offset, windowBytes_);
    if (!window) return false;
    // An empty window ends the walk as the end of the file does; that and a visitor that stops
    // both answer true.
    if (window->empty() || visitor(*window, offset)) return true;
  }
  return true;
}

std::optional<std::uint64_t> FileWindows::findFirst(std::string_view tag, std::uint64_t from, std::uint64_t limit,
                                                    Case comparison) const {
  std::optional<std::uint64_t> found;
  ignoreResult(visit(from, limit,
                     [&](std::string_view text, std::uint64_t offset) {
                       std::size_t position = find(text, tag, 0, comparison);
                       if (position != std::string_view::npos) found = offset + position;
                       return found.has_value();
                     }),
               "a failed read answers no position, as the other searches do");
  return found;
}

std::optional<std::uint64_t> FileWindows::findLast(std::string_view tag, std::uint64_t floor, Case comparison) const {
  if (floor >= fileSize_) return std::nullopt;
  // With a file of 1000 bytes, windows of 300, steps of 200 and floor 0, the windows begin at 700,
  // 500, 300, 100 and 0.
  std::uint64_t offset = std::max<std::uint64_t>(floor, fileSize_ > windowBytes_ ? fileSize_ - windowBytes_ : 0);
  while (true) {
    Expected<std::string> window = readFileByteRange(path_, offset, windowBytes_);
    if (!window) return std::nullopt;
    std::size_t position = findLast(*window, tag, comparison);
    if (position != std::string_view::npos) return offset + position;
    if (offset == floor) return std::nullopt;
    // The comparison comes before the subtraction because the offsets are unsigned; the last step
    // is shortened to land exactly on floor, where the loop ends.
    offset = offset > floor + advanceBytes_ ? offset - advanceBytes_ : floor;
  }
}

std::optional<std::uint64_t> FileWindows::findLastBefore(std::string_view tag, std::uint64_t floor, std::uint64_t end,
                                                         Case comparison) const {
  end = std::min(end, fileSize_);
  if (end <= floor) return std::nullopt;
  std::uint64_t offset = std::max<std::uint64_t>(floor, end > windowBytes_ ? end - windowBytes_ : 0);
  // Reads up to end and no further, so a tag that begins before end but runs past it is not found.
  Expected<std::string> window = readFileByteRange(path_, offset, static_cast<std::size_t>(end - offset));
  if (!window) return std::nullopt;
  std::size_t position = findLast(*window, tag, comparison);
  if (position == std::string_view::npos) return std::nullopt;
  return offset + position;
}

}  // namespace tessivane
