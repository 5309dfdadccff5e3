// NormIonGroupExport - the ions of a normalised ion group as a text table: m/z, retention time,
// charge state, the reference quantity and the measured quantity per run, the ions in time order.
// Every field is followed by a tab and every line, the header included, ends with "\n". The file
// is ASCII, written atomically: a text that is not ASCII answers an error naming the field and
// writes nothing, as does a failed write (an earlier file stays as it was).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/text/NumberFormatter.h"

namespace tessivane {

inline constexpr std::string_view normIonsNotSavedMessage = "Could not save the chromatographic norm ions.";

struct NormIonExportIon {
  double mz = 0;
  double retentionTime = 0;
  std::int64_t chargeState = 0;
  double normQuantity = 0;
  std::vector<std::optional<double>> quantities;  // one per header, none where not measured
};

struct NormIonExportTable {
  std::vector<std::string> quantityHeaders;  // the runs' names
  std::vector<NormIonExportIon> ions;
};

struct NormIonExportFormatters {
  NumberFormatter mz;             // at most 6 fraction digits
  NumberFormatter retentionTime;  // at most 4 fraction digits, rounded up
  NumberFormatter quantity;
};
// The formatters from the application's x and y value formatters.
NormIonExportFormatters normIonExportFormatters(NumberFormatter xValueFormatter, NumberFormatter yValueFormatter);

// A run's column header: its name, "Quantity" for a run without one.
std::string normIonExportHeader(std::string_view chromatogramName);

// The text (empty without ions).
std::string normIonGroupExportText(NormIonExportTable table, const NormIonExportFormatters& formatters);

// Writes the text; a table without ions writes no file and answers false.
[[nodiscard]] Expected<bool> saveNormIonGroupExport(const NormIonExportTable& table,
                                                    const NormIonExportFormatters& formatters,
                                                    const std::filesystem::path& file);

}  // namespace tessivane
