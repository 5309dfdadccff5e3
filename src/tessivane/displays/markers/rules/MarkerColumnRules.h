// MarkerColumnRules - the per-chromatogram columns of the marker and fragment tables, without the
// GUI: their kinds and identifiers (read through the shared quantity column identifier), their
// headers (an empty run name gives an empty quantity header and "Detection ()", as the original
// shows them), where a reference quantity column goes, the texts of times, quantities and
// normalised quantities, the orders of rows by each kind (first click descending, rows without a
// value last, two rows without a value the same), and the colour of a value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/NumberFormatter.h"

namespace tessivane {

namespace MarkerColumnRules {

enum class Kind { markerTime, markerQuantity, markerDetection, referenceQuantity, fragmentQuantity, fragmentDetection };

// The identifier of a kind of column of the run whose URI string is chromatogramURI (and, for a
// reference quantity column, of the reference group referenceURI).
std::string identifierOf(Kind kind, std::string_view chromatogramURI, std::string_view referenceURI = {});

// What an identifier of a table names: the run's URI, a reference's URI and the kind; none for a
// fixed column (no URI with a scheme). A second part that is no URI counts as a plain quantity
// column.
struct ParsedColumn {
  std::string chromatogramURI;
  std::optional<std::string> referenceURI{};
  Kind kind = Kind::markerQuantity;
  friend bool operator==(const ParsedColumn&, const ParsedColumn&) = default;
};
std::optional<ParsedColumn> parseMarkerTableColumn(std::string_view identifier);
std::optional<ParsedColumn> parseFragmentTableColumn(std::string_view identifier);

// The header of a kind of column for a run named runName (none: no name) and a reference group
// named referenceName.
std::string columnTitle(Kind kind, const std::optional<std::string>& runName,
                        const std::optional<std::string>& referenceName = std::nullopt);

// The position of a run's reference quantity column in a marker table whose columns are
// identifiersInOrder: right after the run's quantity column; at the end without one.
std::size_t referenceColumnPosition(const std::vector<std::string>& identifiersInOrder, std::string_view chromatogramURI);

// The number texts: a time with at most three fraction digits (12.346); a quantity without fraction,
// grouped by three with a blank (1 000 000); a normalised quantity in scientific form with one to
// three fraction digits.
NumberFormatter timeFormatter(std::string decimalSeparator = ".");
NumberFormatter quantityFormatter(std::string decimalSeparator = ".");
NumberFormatter referenceFormatter(std::string decimalSeparator = ".");
inline constexpr std::string_view missingValueText = "-";

// Less than, equal to or greater than 0 as a goes before, with or after b ascending: a row without
// a value before any value (so last at the first, descending click), two without the same.
int compareValues(std::optional<double> a, std::optional<double> b);
// Fragment detection: uncorrelated before correlated.
int compareCorrelated(bool a, bool b);

// The colour of a value button of the marker and fragment tables.
enum class Colour { text, blue, red };
struct CellFacts {
  bool hasIonVolume = false;
  bool acceptableQuality = false;
  bool quantificationByMS = false;  // the user default "molecularMarkerQuantificationByMS"
};
Colour cellColour(Kind kind, const CellFacts& facts);

}  // namespace MarkerColumnRules
}  // namespace tessivane
