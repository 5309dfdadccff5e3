// LabelDataScan - the chromatographic data point that a label's text stands for.
#include "tessivane/displays/graph/rules/LabelDataScan.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/text/NumberParsing.h"

namespace tessivane {
namespace {

// The direct ASCII comparison makes every other byte, including those of multi-byte characters,
// count as a separator.
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of a text, read one after another, at most limit of them.
std::vector<float> scannedNumbers(std::string_view text, std::size_t limit) {
  std::string cleaned;
  cleaned.reserve(text.size());
  // Dropping spaces first joins digits that were grouped with them: "1 234.5", a line break, then
  // "80" is read as 1234.5 and 80.
  for (char c : text)
    if (c != ' ') cleaned.push_back(c);
  std::vector<float> numbers;
  std::size_t position = 0;
  while (numbers.size() < limit) {
    while (position < cleaned.size() && !isDecimalDigit(cleaned[position])) ++position;
    if (position == cleaned.size()) break;
    const std::optional<ScannedDouble> number = scanDouble(std::string_view(cleaned).substr(position));
    if (!number) break;
    numbers.push_back(static_cast<float>(number->value));
    // The end is relative to the substring handed to scanDouble, so it is added to position rather
    // than assigned. The next round then starts right behind the number just read.
    position += number->end;
  }
  return numbers;
}

}  // namespace

LabelDataPoint spectrumLabelDataPoint(std::string_view text, SpectrumLabelPane pane, float t0, float t1) {
  const std::vector<float> numbers = scannedNumbers(text, 2);
  LabelDataPoint point;
  if (!numbers.empty()) {
    // Both ends are widened before they are added, so the sum is not rounded to single precision;
    // 10 and 20 give 15.
    const double middle = (static_cast<double>(t0) + static_cast<double>(t1)) * 0.5;
    if (pane == SpectrumLabelPane::spectrum) {
      point.mz = numbers[0];
      point.time = middle;
    } else if (pane == SpectrumLabelPane::chromatogramSpectrum) {
      point.mz = middle;
      point.time = numbers[0];
    }
  }
  // The intensity is taken whatever the pane is, so a label on an other pane can carry an
  // intensity while m/z and time stay 0.
  if (numbers.size() > 1) point.intensity = numbers[1];
  return point;
}

LabelDataPoint mapLabelDataPoint(std::string_view text) {
  const std::vector<float> numbers = scannedNumbers(text, 3);
  LabelDataPoint point;
  if (!numbers.empty()) point.mz = numbers[0];
  // The count has to be known before the second number can be assigned: it is the intensity among
  // three but the time among two. A single number sets only m/z.
  if (numbers.size() == 3) {
    point.intensity = numbers[1];
    point.time = numbers[2];
  } else if (numbers.size() == 2) {
    point.time = numbers[1];
  }
  return point;
}

}  // namespace tessivane
