// QuantityColumnIdentifier - the identifier of a per-chromatogram column of a result table: the URI
// of the chromatogram, for a column relative to a reference followed by "-@@-" and the URI of the
// reference object (a molecular reference group or a protein group). Tables of markers add the
// suffix "-RetTime" or "-Detection" to the chromatogram's URI for their time and detection columns.
//
// An identifier names a quantity column when its first part (the text before the first separator,
// without a suffix) is a URI with a scheme; a second part names a reference only when it is one
// too; further parts are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

enum class ChromatogramColumnKind { quantity, retentionTime, detection };

inline constexpr std::string_view retentionTimeColumnSuffix = "-RetTime";
inline constexpr std::string_view detectionColumnSuffix = "-Detection";

struct QuantityColumnIdentifier {
  std::string chromatogramURI;
  std::optional<std::string> referenceURI{};
  ChromatogramColumnKind kind = ChromatogramColumnKind::quantity;

  friend bool operator==(const QuantityColumnIdentifier&, const QuantityColumnIdentifier&) = default;
};

// The parts of identifier; none when it names no chromatogram column.
std::optional<QuantityColumnIdentifier> parseQuantityColumnIdentifier(std::string_view identifier);

// The identifier of a chromatogram's column, relative to a reference when one is given.
std::string quantityColumnIdentifier(std::string_view chromatogramURI,
                                     std::optional<std::string_view> referenceURI = std::nullopt);

// Whether identifier belongs to the chromatogram (any of its columns, with or without reference).
bool isColumnOfChromatogram(std::string_view identifier, std::string_view chromatogramURI);

}  // namespace tessivane
