/*
 * Decides the answers and builds the texts for drops onto a run. The functions keep no state and
 * depend on their arguments and the header's constants alone; the message builders share fill for
 * their placeholders.
 */
#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessivane::ChromatogramDropRules {

namespace {
// text with each "{}" replaced by the next of values, in order; the values are not looked into.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string filled;
  auto value = values.begin();
  for (std::size_t at = 0; at < text.size(); ++at) {
    // At the last character compare sees just one character, so a lone brace is copied as it is.
    // Once the values run out, a remaining "{}" is copied literally too.
    if (text.compare(at, 2, "{}") == 0 && value != values.end()) {
      filled += *value++;
      // Steps over the closing brace; the loop's own increment steps over the opening one.
      ++at;
    } else {
      filled += text[at];
    }
  }
  return filled;
}
}  // namespace

std::optional<bool> keepRetentionTimesStatic(int response) {
  if (response == measureResponse) return false;
  if (response == staticResponse) return true;
  return std::nullopt;
}

bool deletingCurrentQuantities(CurrentLink link, bool targetHasChromatogram, bool optionDrag) {
  if (link == CurrentLink::thisChromatogram) return optionDrag;
  return targetHasChromatogram;
}

bool rawFileNamesMatch(std::optional<std::string_view> searchResultRawFileName,
                       std::optional<std::string_view> chromatogramRawFileName) {
  // Two missing or two empty names do not count as equal, so runs without a file name never match.
  return searchResultRawFileName && chromatogramRawFileName && !searchResultRawFileName->empty() &&
         *searchResultRawFileName == *chromatogramRawFileName;
}

std::string rawFileNameMismatchMessage(std::string_view searchResultName, std::string_view chromatogramName) {
  return fill("The database search \"{}\" can not be linked to the chromatogram \"{}\".",
              {searchResultName, chromatogramName});
}

std::string linkFailureReason(std::string_view errorDescription) { return fill("Reason: {}", {errorDescription}); }

std::string scriptLinkFailureString(std::string_view errorDescription) {
  return fill("Link to the chromatogram failed. Reason: {}", {errorDescription});
}

std::int64_t precursorCount(std::optional<double> entered) {
  // Infinity also takes the default here, not the cap.
  if (!entered || !std::isfinite(*entered) || *entered < 1.0) return defaultPrecursorCount;
  // Capped before the cast, since converting a double too large for the integer type is undefined.
  // 12.9 gives 12, 5000000 gives 1000000, and 0.5 has already returned 30.
  return static_cast<std::int64_t>(std::min(std::trunc(*entered), static_cast<double>(largestPrecursorCount)));
}

}  // namespace tessivane::ChromatogramDropRules
