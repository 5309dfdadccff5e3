// PrecursorSelectionResultsFile - the tab-separated text of the selected precursors.
#include "operations/precursors/PrecursorSelectionResultsFile.h"

#include <fmt/format.h>

#include <array>
#include <charconv>

#include "platform/core/ResultIntent.h"
#include "platform/io/AtomicFile.h"
#include "platform/text/NumberFormatter.h"
#include "stored/runs/ProcessValueFormatters.h"

namespace tessivane {
namespace {

// The double that the shortest text of value names.
double shortestValueOfSingle(float value) {
  std::array<char, 64> text{};
  // Without a format to_chars writes the shortest digits that read back as the same float. Reading
  // them as a double drops the widening noise: 0.1f widens to about 0.1000000015, which the time
  // formatter, rounding up at 4 digits, would turn into 0.1001 instead of 0.1.
  const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
  double read = static_cast<double>(value);
  ignoreResult(std::from_chars(text.data(), written.ptr, read), "on failure the widened value stays");
  return read;
}

struct ResultsFileFormatters {
  NumberFormatter mz = currentXValueFormatter();
  NumberFormatter time;
  NumberFormatter intensity = currentYValueFormatter();

  ResultsFileFormatters() {
    mz.setUsesGroupingSeparator(false);
    mz.setMaximumFractionDigits(3);
    time.setMinimumIntegerDigits(1);
    time.setMinimumFractionDigits(1);
    time.setMaximumFractionDigits(4);
    time.setRoundingMode(NumberRoundingMode::up);
    intensity.setUsesGroupingSeparator(false);
    // Set on all three, so that a process formatter with a decimal comma cannot bring it into the
    // file.
    for (NumberFormatter* formatter : {&mz, &time, &intensity}) formatter->setDecimalSeparator(".");
  }
};

}  // namespace

std::string PrecursorSelectionResultsFile::text(std::span<const SelectedPrecursor> precursors) {
  // Made anew for each call, so the text follows the process's formatters as they are now, and
  // shared by all its lines.
  const ResultsFileFormatters formatters;
  std::string text(headerLine);
  for (const SelectedPrecursor& precursor : precursors) {
    // Without a fragmentation time the field stays empty but keeps its tabs, so each line has five
    // fields.
    const std::string fragmentation =
        precursor.timeOfFragmentation ? formatters.time.stringFromNumber(shortestValueOfSingle(*precursor.timeOfFragmentation))
                                      : std::string();
    // The selection time is kept in double precision and needs no detour through the shortest
    // text.
    fmt::format_to(std::back_inserter(text), "{}\t{}\t{}\t{}\t{}\n",
                   formatters.mz.stringFromNumber(shortestValueOfSingle(precursor.maxIsotopeMZ)),
                   formatters.time.stringFromNumber(precursor.timeOfSelection), fragmentation,
                   formatters.intensity.stringFromNumber(shortestValueOfSingle(precursor.intensity)),
                   precursor.chargeState);
  }
  return text;
}

Expected<void> PrecursorSelectionResultsFile::write(const std::filesystem::path& file,
                                                    std::span<const SelectedPrecursor> precursors) {
  // The text is complete before the file is touched; with no precursors it is the header line
  // alone.
  return writeFileAtomically(file, text(precursors));
}

}  // namespace tessivane
