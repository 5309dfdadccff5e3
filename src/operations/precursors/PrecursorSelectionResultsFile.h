// PrecursorSelectionResultsFile - the text file of a simulated precursor selection: ASCII, tabs
// between fields, a line feed after each line; a header line, then one line
// per selected precursor in the order of selection: its peak's m/z, the times of its MS1 spectrum
// and of its fragment spectrum, its intensity and its charge.
//
// Numbers are written in the C locale: m/z with the process's x value formatter limited to 3
// fraction digits, times with 1 to 4 fraction digits rounded away from zero, the intensity with the
// process's y value formatter, both without grouping, the charge as an integer. Values kept in
// single precision are written from their shortest single-precision text, so that 0.1f reads 0.1.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "operations/precursors/SelectedPrecursor.h"

namespace tessivane {

class PrecursorSelectionResultsFile {
public:
  static constexpr std::string_view headerLine =
      "Precursor max m/z\tTime of Selection\tTime of Fragmentation\tIntensity\tCharge State\n";

  static std::string text(std::span<const SelectedPrecursor> precursors);
  // Writes the text atomically; on failure the error names the file and nothing is left there.
  [[nodiscard]] static Expected<void> write(const std::filesystem::path& file,
                                            std::span<const SelectedPrecursor> precursors);
};

}  // namespace tessivane
